// The file version the About box shows: from the version resource on Windows, from the build
// elsewhere.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/BuildVersion.h"
#include "platform/FileVersion.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"

namespace {

using platform::FileVersion;

// The project's version, as the build gives it to the version resource too.
constexpr FileVersion Built{KD4410_FILE_VERSION_MAJOR, KD4410_FILE_VERSION_MINOR, KD4410_FILE_VERSION_RELEASE,
                            KD4410_FILE_VERSION_BUILD};

TEST(FileVersion, TheRunningProgramCarriesTheProjectVersion) {
    EXPECT_EQ(platform::ExecutableFileVersion(), Built);
}

#ifdef _WIN32
TEST(FileVersion, IsReadFromEachProgramsVersionResource) {
    EXPECT_EQ(platform::FileVersionOf(KD4410CTL), Built);
}

TEST(FileVersion, AFileWithoutAVersionResourceHasNone) {
    testsupport::TempFolder folder;
    std::ofstream(folder.path() / "not-a-program.exe") << "MZ but nothing else\n";
    EXPECT_EQ(platform::FileVersionOf(folder / "not-a-program.exe"), std::nullopt);
    EXPECT_EQ(platform::FileVersionOf(folder / "missing.exe"), std::nullopt);
}
#else
TEST(FileVersion, ExecutablesHereCarryNoResourceSoNoFileHasOne) {
    EXPECT_EQ(platform::FileVersionOf(KD4410CTL), std::nullopt);
}
#endif

}  // namespace
