// The report preview's Print... comes from the print module beside the program; without it the
// preview says why it cannot print, and nothing else happens.
#include <QPushButton>
#include <filesystem>

#include "app/ReportDialog.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "report/PrintReport.h"
#include "support/WindowFixture.h"

namespace {

class ReportPrint : public testsupport::WindowFixture {};

TEST_F(ReportPrint, WithoutThePrintModuleItSaysWhyItCannotPrint) {
    const std::string module =
        platform::JoinPath(platform::ExecutableFolder(), platform::ModuleFileName(report::PrintModuleStem));
    if (std::filesystem::exists(module)) GTEST_SKIP() << module << " lies beside the tests: Print... would open it";
    TReportDialog dialog(window().dialogs(), QString(), &window(), "<p>report</p>", 12345);
    dialog.printButton->click();
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_TRUE(dialogs().boxes[0].text.startsWith(QStringLiteral("cannot print: "))) << dialogs().boxes[0].text.toStdString();
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Error"));
}

}  // namespace
