/*
 * Away from Windows, the executable's version is the four numbers fixed at build time, or nothing
 * without them; other files never report one.
 */
#include "platform/FileVersion.h"

#include "platform/BuildVersion.h"

namespace platform {

std::optional<FileVersion> ExecutableFileVersion() {
    if (!KD4410_HAS_FILE_VERSION) return std::nullopt;
    return FileVersion{KD4410_FILE_VERSION_MAJOR, KD4410_FILE_VERSION_MINOR, KD4410_FILE_VERSION_RELEASE,
                       KD4410_FILE_VERSION_BUILD};
}

std::optional<FileVersion> FileVersionOf(const std::string&) { return std::nullopt; }

}  // namespace platform
