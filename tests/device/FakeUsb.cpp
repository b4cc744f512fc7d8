/*
 * Fakes the USB access library in-process: free functions with the library's signatures forward
 * every call to whichever FakeUsb was constructed last, and FakeUsbLibrary serves those functions
 * by name. Each Write turns the request into a frame, records it and asks the responder for a
 * reply, which is queued until the next Read delivers it. A responder returning nothing leaves the
 * queue empty, so the following Read fails as a silent device would. ConnectedLink and
 * ConnectedTransmitter build a link or transmitter over the fake and connect it in a fixed order.
 */
#include "FakeUsb.h"

#include "support/StubUsbEntryPoints.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

// Set by each constructor and cleared by its destructor; the forwarding functions dereference it
// unchecked, so a FakeUsb must be alive while a link calls into the library.
FakeUsb* FakeUsb::current = nullptr;

// The default responder answers every request, so a test only replaces it to script silence or odd
// replies.
FakeUsb::FakeUsb() {
    current = this;
    responder = [](const device::Frame& request) { return Acknowledge(request); };
}

// Cleared only if no later FakeUsb has taken over, so destroying an older instance does not strand
// the newer one.
FakeUsb::~FakeUsb() {
    if (current == this) current = nullptr;
}

// The frame starts zeroed and the checksum is set last, because FrameCrc covers the fields filled
// in just before it.
device::Frame FakeUsb::Acknowledge(const device::Frame& request) {
    device::Frame reply{};
    reply[device::StartByteAt] = device::StartByte;
    reply[device::MasterAt] = request[device::MasterAt];
    reply[device::SlaveAt] = request[device::SlaveAt];
    reply[device::CommandAt] = request[device::CommandAt];
    reply[device::ChecksumAt] = device::FrameCrc(reply);
    return reply;
}

uint32_t FakeUsb::Count(const char* identity) {
    countIdentities.emplace_back(identity);
    return deviceCount;
}

// Handles queued in openResults are used up first, then the counter continues from 10, 11, 12
// regardless of how many scripted handles came before.
uint32_t FakeUsb::Open(uint32_t index, const char* identity, const char* endpoint, uint32_t direction,
                       uint32_t reserved) {
    opens.push_back({index, identity, endpoint, direction, reserved});
    if (!openResults.empty()) {
        const uint32_t handle = openResults.front();
        openResults.pop_front();
        return handle;
    }
    return nextHandle_++;
}

// Returns 0, the failure value, when no reply is queued or the handle is the invalid pipe. A
// delivered reply is cut to the smallest of the requested length, replyBytes and 64; with
// replyBytes 10 and length 64, 10 bytes arrive and the rest of the reply is dropped with it.
uint32_t FakeUsb::Read(uint32_t handle, void* buffer, uint32_t length, uint32_t* received, uint32_t timeoutMs) {
    reads.push_back({handle, length, timeoutMs});
    if (pending_.empty() || handle == device::InvalidPipe) return 0;
    const uint32_t delivered = std::min({length, replyBytes, uint32_t{64}});
    std::memcpy(buffer, pending_.front().data(), delivered);
    pending_.pop_front();
    if (received) *received = delivered;
    return 1;
}

// The frame is recorded before the handle check, so a write on the invalid pipe still shows up in
// writes but gets no reply queued. Requests longer than 64 bytes are truncated and shorter ones
// are zero-padded.
uint32_t FakeUsb::Write(uint32_t handle, const void* buffer, uint32_t length, uint32_t timeoutMs) {
    device::Frame frame{};
    std::memcpy(frame.data(), buffer, std::min<uint32_t>(length, 64));
    writes.push_back(frame);
    writeTimeouts.push_back(timeoutMs);
    if (handle == device::InvalidPipe) return 0;
    if (auto reply = responder(frame)) pending_.push_back(*reply);
    return 1;
}

// Never fails, so tests can count closes without scripting them.
uint32_t FakeUsb::Close(uint32_t handle) {
    closes.push_back(handle);
    return 1;
}

namespace {

// Plain functions are needed because the entry-point table holds function pointers, which cannot
// capture a FakeUsb; FakeUsb::current supplies the instance instead.
uint32_t FakeCount(const char* identity) { return FakeUsb::current->Count(identity); }
uint32_t FakeOpen(uint32_t i, const char* id, const char* ep, uint32_t dir, uint32_t reserved) {
    return FakeUsb::current->Open(i, id, ep, dir, reserved);
}
uint32_t FakeRead(uint32_t h, void* b, uint32_t n, uint32_t* got, uint32_t ms) {
    return FakeUsb::current->Read(h, b, n, got, ms);
}
// The written-count out-parameter is ignored and never filled in.
uint32_t FakeWrite(uint32_t h, const void* b, uint32_t n, uint32_t*, uint32_t ms) {
    return FakeUsb::current->Write(h, b, n, ms);
}
uint32_t FakeClose(uint32_t h) { return FakeUsb::current->Close(h); }

}  // namespace

FakeUsbLibrary::FakeUsbLibrary()
    : TableUsbLibrary(StubEntryPoints(&FakeRead, &FakeWrite, &FakeOpen, &FakeCount, &FakeClose)) {}

// Resolve hands this out only while lastOpenError is set, so the MPUSB_OPEN_FAILED fallback
// matters only if the value is reset after resolution.
uint32_t FakeLastOpenError() { return FakeUsb::current->lastOpenError.value_or(MPUSB_OPEN_FAILED); }

// Every name is recorded, found or not; names in missing resolve to null so tests can simulate a
// library lacking an entry point.
void* FakeUsbLibrary::Resolve(const char* name) {
    resolved.emplace_back(name);
    if (std::string_view(name) == "MPUSBGetLastOpenError")
        return FakeUsb::current->lastOpenError ? reinterpret_cast<void*>(&FakeLastOpenError) : nullptr;
    return missing.count(name) ? nullptr : TableUsbLibrary::Resolve(name);
}

// The optional out-parameter receives a raw pointer to the library, which the link owns from then
// on, so it is valid only as long as the link is.
std::unique_ptr<device::TFix64> ConnectedLink(FakeUsbLibrary** library) {
    auto source = std::make_unique<FakeUsbLibrary>();
    if (library) *library = source.get();
    auto link = std::make_unique<device::TFix64>(std::move(source));
    link->LoadUsbLibrary();
    link->OpenPipes(0);
    link->SetSlaveAddress(254);
    link->timeoutMs = 250;
    return link;
}

// Connects on device index 0 through a fresh fake library, so a FakeUsb must already exist to
// receive the calls.
std::unique_ptr<device::Transmitter> ConnectedTransmitter() {
    auto transmitter = std::make_unique<device::Transmitter>(std::make_unique<FakeUsbLibrary>());
    transmitter->Connect(0);
    return transmitter;
}

}  // namespace testsupport
