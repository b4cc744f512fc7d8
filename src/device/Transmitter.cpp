/*
 * Wraps one TFix64 link and offers the conversations by name. Connect and Reopen prepare the link
 * (pipes, slave 254) before any exchange. ReadLiveValue and Poll pair command 1 with a value read.
 * Claim holds a separate read pipe, closed by the destructor, that the link's close and reopen
 * never touch.
 */
#include "device/Transmitter.h"

#include "device/ByteCodec.h"
#include "device/Fix64usb.h"

namespace device {

Transmitter::Transmitter(std::unique_ptr<UsbLibrarySource> source)
    : link_(std::make_unique<TFix64>(std::move(source))), claim_(InvalidPipe) {}

Transmitter::~Transmitter() {
    // Only the pipe Claim opened is closed here; the link's own pipes are not closed here.
    if (claim_ != InvalidPipe && link_->entryPoints.close) link_->entryPoints.close(claim_);
}

void Transmitter::LoadLibrary() { link_->LoadUsbLibrary(); }

uint32_t Transmitter::Count() { return link_->CountDevices(); }

std::optional<uint32_t> Transmitter::LastOpenError() { return link_->LastOpenError(); }

void Transmitter::Reopen(uint32_t index) {
    // Closing drains any stale replies before the fresh open.
    link_->ClosePipes(index);
    link_->OpenPipes(index);
    link_->SetSlaveAddress(RequestSlaveAddress);
}

Connection Transmitter::Connect(uint32_t index) {
    link_->LoadUsbLibrary();  // a missing library raises; a missing entry point shows up later
    Connection connection;
    // noAccess is set only when the open failed and the library reports the no-access reason. A
    // library without that report leaves it false.
    if (!link_->OpenPipes(index)) connection.noAccess = link_->LastOpenError() == MPUSB_OPEN_NO_ACCESS;
    connection.deviceCount = link_->CountDevices();
    link_->SetSlaveAddress(RequestSlaveAddress);
    link_->timeoutMs = ExchangeTimeoutMs;
    // The first failed exchange lands here with answered still false; command 4 runs only after
    // command 2 succeeds.
    try {
        link_->Command2();
        link_->Command4();
        connection.answered = true;
    } catch (const DeviceError&) {
    }
    return connection;
}

uint16_t Transmitter::ReadSerialNumber(uint32_t index) {
    Reopen(index);
    uint8_t bytes[eeSerialNumberLength];
    link_->ReadEeprom(eeSerialNumber, bytes, eeSerialNumberLength);
    return LoadU16LE(bytes);
}

float Transmitter::ReadLiveValue() {
    link_->Command1();
    uint8_t bytes[4] = {};
    link_->ReadValue(4, bytes);
    return LoadFloatLE(bytes);
}

PollResult Transmitter::Poll() {
    PollResult result;
    try {
        result.value = ReadLiveValue();
        return result;
    } catch (const DeviceError&) {
    }
    try {
        // When the retry succeeds, the result has neither a value nor linkLost set.
        link_->Command1();  // one retry; on success the poll ends quietly
    } catch (const DeviceError&) {
        result.linkLost = true;
    }
    return result;
}

bool Transmitter::Claim(uint32_t index) {
    // A second Claim keeps the first pipe and only reports on it, whatever index it is given.
    if (claim_ == InvalidPipe && link_->entryPoints.open)
        claim_ = link_->entryPoints.open(index, DeviceIdentity, DeviceEndpoint, MPUSB_DIRECTION_READ, 0);
    return claim_ != InvalidPipe;
}

}  // namespace device
