/*
 * Wraps a device::Transmitter bound to a USB library, either loaded from a path or supplied by the
 * caller, and turns its failures into ToolError with exit 3 or 4. Load must run before Count,
 * Connect or Choose use the library. Connect opens one transmitter by index, claims it and reads
 * its serial number, and FailToOpen maps a failed open to a message. Choose turns --all, --serial
 * or an index into the list of indexes to work on, connecting to each transmitter when it searches
 * by serial.
 */
#include "ctl/Session.h"

#include "ctl/ToolError.h"
#include "platform/DynamicLibrary.h"
#include "platform/UsbAccess.h"

namespace ctl {

Session::Session(const std::string& libraryPath) : Session(std::make_unique<device::DynamicUsbLibrary>(libraryPath)) {}

Session::Session(std::unique_ptr<device::UsbLibrarySource> library)
    : transmitter_(std::make_unique<device::Transmitter>(std::move(library))) {}

Session::~Session() = default;

void Session::Load() {
    try {
        transmitter_->LoadLibrary();
    } catch (const device::DeviceError&) {
        throw ToolError(ExitNoAccess, "cannot load the USB library " + platform::UsbLibraryFileName() +
                                          "; reinstall kd4410, or use --simulator for the simulated transmitter");
    }
}

uint32_t Session::Count() { return transmitter_->Count(); }

void Session::FailToOpen(uint32_t index, uint32_t count) {
    const std::string which = "transmitter at index " + std::to_string(index);
    const std::optional<uint32_t> reason = transmitter_->LastOpenError();
    // The checks run in order: a denied or busy open comes first, then no transmitter at all, then
    // a wrong index. For example, count 2 and index 5 with no open error give "no transmitter at
    // index 5: 2 attached".
    if (reason == MPUSB_OPEN_NO_ACCESS)
        throw ToolError(ExitNoAccess, "no access to the " + which + " (" + platform::UsbAccessReason() + "); " +
                                          platform::UsbAccessFix());
    if (reason == MPUSB_OPEN_BUSY)
        throw ToolError(ExitNoAccess, "the " + which + " is in use by another program; close it (kd4410?) and retry");
    if (!reason && count == 0)
        throw ToolError(ExitNoAccess, "no transmitter found: none is attached, or this user may not open it; "
                                      "attach one, or " + std::string(platform::UsbAccessHint()));
    if (reason == MPUSB_OPEN_NOT_FOUND || count <= index)
        throw ToolError(ExitNoAccess, count == 0 ? "no transmitter is attached; attach one (or use --simulator)"
                                                 : "no " + which + ": " + std::to_string(count) +
                                                       " attached; see kd4410ctl list");
    // Any other case, such as an open error not named above, counts as a silent transmitter with
    // exit 4.
    throw ToolError(ExitNoAnswer, "the " + which + " does not answer; check its cable and power");
}

Target Session::Connect(uint32_t index) {
    const device::Connection connection = transmitter_->Connect(index);
    if (!connection.answered) FailToOpen(index, connection.deviceCount);
    transmitter_->Claim(index);
    try {
        return {index, transmitter_->ReadSerialNumber(index)};
    } catch (const device::DeviceError& e) {
        throw ToolError(ExitNoAnswer, "the transmitter at index " + std::to_string(index) +
                                        " does not tell its serial number (" + e.what() + ")");
    }
}

std::vector<uint32_t> Session::Choose(bool all, std::optional<uint16_t> serial, uint32_t index) {
    const uint32_t count = Count();
    // Without --all or --serial the index is returned unchecked; Connect reports a missing one
    // later.
    if (!all && !serial) return {index};
    // When a search by serial or --all finds no transmitter at all, this raises exit 3.
    if (count == 0) FailToOpen(0, 0);
    std::vector<uint32_t> chosen;
    for (uint32_t i = 0; i < count; ++i) {
        if (all) {
            chosen.push_back(i);
            continue;
        }
        try {
            // A search by serial connects to each transmitter in turn and returns the first match;
            // one that fails to connect is skipped.
            if (Connect(i).serial == *serial) return {i};
        } catch (const ToolError&) {
            // a transmitter that cannot tell its number is not the one wanted
        }
    }
    if (!all) throw ToolError(ExitNoAccess, "no attached transmitter has the serial number " +
                                                std::to_string(*serial) + "; see kd4410ctl list");
    return chosen;
}

}  // namespace ctl
