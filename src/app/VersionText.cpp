/*
 * Turns the running executable's file version into UTF-16 text "major.minor.release", leaving out
 * the build number, and gives empty text when no version is known.
 */
#include "app/VersionText.h"

#include "platform/NumberText.h"
#include "platform/Text.h"

std::u16string FormatFileVersion(const std::optional<FileVersion>& version) {
    if (!version) return {};
    return platform::Widen(platform::FormatInt(version->major) + "." + platform::FormatInt(version->minor) + "." +
                           platform::FormatInt(version->release));
}

std::u16string VersionText() { return FormatFileVersion(platform::ExecutableFileVersion()); }
