// The program's version as the About box shows it.
#pragma once

#include <optional>
#include <string>

#include "platform/FileVersion.h"

using platform::FileVersion;

// "major.minor.release"; the build number is not shown. Empty when no version is known.
std::u16string FormatFileVersion(const std::optional<FileVersion>& version);

// The running executable's version text, possibly empty.
std::u16string VersionText();
