/*
 * Finds and binds the USB access library. DynamicUsbLibrary loads it from a given path, or by name
 * with a fallback to the executable's folder. ResolveEntryPoints fills the entry-point table in
 * fixed order from any UsbLibrarySource. LastOpenError looks up an optional reporting entry point,
 * and the simulator helpers work out where the simulated library sits beside the executable.
 */
#include "device/UsbLibrary.h"

#include <filesystem>
#include <system_error>

#include "platform/Folders.h"
#include "platform/Paths.h"

namespace device {

// These names are in the same order as the UsbEntryPoints fields. ResolveEntryPoints indexes them
// by position, so the two orders must match.
const char* const UsbEntryPointNames[UsbEntryPointCount] = {
    "_MPUSBGetDLLVersion", "_MPUSBGetDeviceCount", "_MPUSBOpen",
    "_MPUSBRead",          "_MPUSBReadInt",        "_MPUSBWrite",
    "_MPUSBClose",         "_MPUSBSetConfiguration", "_MPUSBGetStringDescriptor",
};

bool DynamicUsbLibrary::Load() {
    // Each load raises the loader's count; the library stays loaded for the life of the process.
    if (!path_.empty()) {
        // An explicit path gets no fallback: that file or nothing.
        library_ = platform::DynamicLibrary::Open(path_, &loadError_);
        return library_ != nullptr;
    }
    library_ = platform::DynamicLibrary::Open(platform::UsbLibraryFileName(), &loadError_);
    if (library_ == nullptr) {
        // The executable's RUNPATH normally finds the library beside it. A sanitizer runtime that
        // intercepts dlopen hides that RUNPATH, so the folder is also tried by name.
        const std::string folder = platform::ExecutableFolder();
        if (!folder.empty())
            library_ = platform::DynamicLibrary::Open(platform::JoinPath(folder, platform::UsbLibraryFileName()));
    }
    return library_ != nullptr;
}

std::optional<uint32_t> LastOpenError(UsbLibrarySource& library) {
    // Looked up on each call rather than kept in the table, which has no slot for it.
    const auto report = reinterpret_cast<MPUSBGetLastOpenErrorFn>(library.Resolve("MPUSBGetLastOpenError"));
    if (report == nullptr) return std::nullopt;
    return report();
}

std::string SimulatorLibraryLocation() {
    const std::string folder = platform::ExecutableFolder();
    // With no executable folder, a relative path is returned, which the system resolves against
    // the working directory.
    if (folder.empty()) return "sim/" + platform::UsbLibraryFileName();
    return platform::JoinPath(folder, "sim/" + platform::UsbLibraryFileName());
}

std::string SimulatorLibraryPath() {
    const std::string path = SimulatorLibraryLocation();
    std::error_code error;
    // Any filesystem error counts as absent and yields an empty string instead of raising.
    return std::filesystem::is_regular_file(platform::PathFromUtf8(path), error) ? path : std::string();
}

void* DynamicUsbLibrary::Resolve(const char* name) {
    return library_ == nullptr ? nullptr : library_->Symbol(name);
}

namespace {
template <typename Fn>
bool Take(UsbLibrarySource& source, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(source.Resolve(name));
    return slot != nullptr;
}
}  // namespace

bool ResolveEntryPoints(UsbLibrarySource& source, UsbEntryPoints& t) {
    const char* const* n = UsbEntryPointNames;
    // The && chain short-circuits, so resolution stops at the first missing name and the later
    // slots keep their previous values.
    return Take(source, n[0], t.getDllVersion) && Take(source, n[1], t.getDeviceCount) &&
           Take(source, n[2], t.open) && Take(source, n[3], t.read) && Take(source, n[4], t.readInt) &&
           Take(source, n[5], t.write) && Take(source, n[6], t.close) &&
           Take(source, n[7], t.setConfiguration) && Take(source, n[8], t.getStringDescriptor);
}

}  // namespace device
