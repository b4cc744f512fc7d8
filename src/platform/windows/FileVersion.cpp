/*
 * Reads the fixed file information from a file's version resource through the Win32 version API.
 * Its two 32-bit words split into four 16-bit numbers; the running program's version is that of
 * its own executable path.
 */
#include "platform/FileVersion.h"

#include <windows.h>

#include <vector>

#include "platform/Folders.h"
#include "platform/windows/WideText.h"

namespace platform {

std::optional<FileVersion> FileVersionOf(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return std::nullopt;
    void* root = nullptr;
    UINT length = 0;
    // "\\" asks for the root block; a shorter block than VS_FIXEDFILEINFO is refused.
    if (!VerQueryValueW(block.data(), L"\\", &root, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(root);
    if (info->dwSignature != 0xFEEF04BD) return std::nullopt;
    // For example, MS 0x00020001 and LS 0x00030004 give 2.1.3.4.
    return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                       LOWORD(info->dwFileVersionLS)};
}

std::optional<FileVersion> ExecutableFileVersion() {
    const std::string path = ExecutablePath();
    if (path.empty()) return std::nullopt;
    return FileVersionOf(path);
}

}  // namespace platform
