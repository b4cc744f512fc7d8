// The program's file version: four 16-bit numbers. On Windows it is read from the executable's
// version resource; elsewhere executables carry none, so the numbers fixed at build time serve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t release = 0;
    uint16_t build = 0;
    bool operator==(const FileVersion&) const = default;
};

// The running executable's file version, or nothing when it has none.
std::optional<FileVersion> ExecutableFileVersion();

// The file version in the version resource of the file at path (UTF-8); nothing when the file
// has no version resource, cannot be read, or the system keeps no such resources.
std::optional<FileVersion> FileVersionOf(const std::string& path);

}  // namespace platform
