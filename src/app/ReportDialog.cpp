/*
 * Shows a report's HTML in a read-only preview, with buttons to print, save it as a PDF and close.
 * Printing loads the print module from the executable's folder on each click, looks up its entry
 * point and hands it the dialog and the HTML. Saving asks for a path through UserDialogs, with
 * overwrite confirmation, and writes the PDF from the same HTML. Every message box goes through
 * the UserDialogs given to the constructor.
 */
#include "app/ReportDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <memory>

#include "app/UserDialogs.h"
#include "app/QtText.h"
#include "lang/Lang.h"
#include "lang/Texts.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "report/PdfReport.h"
#include "report/PrintReport.h"

namespace {
QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
}  // namespace

TReportDialog::TReportDialog(UserDialogs& dialogs, QString folder, QWidget* parent, std::string html, uint16_t serial)
    : QDialog(parent), dialogs_(dialogs), folder_(std::move(folder)), html_(std::move(html)), serial_(serial) {
    setObjectName(QStringLiteral("reportDialog"));
    // The title is the translated caption, a space and the serial number: serial 1234 ends the
    // title in 1234.
    setWindowTitle(T(text::CommissioningReport) + QStringLiteral(" ") + QString::number(serial));
    resize(720, 820);
    preview = new QTextBrowser(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setHtml(QString::fromStdString(html_));
    printButton = new QPushButton(Q(lang::TranslateWithEllipsis(text::PrintReport)), this);
    saveButton = new QPushButton(Q(lang::TranslateWithEllipsis(text::SaveAsPdf)), this);
    closeButton = new QPushButton(T(text::CloseWindow), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Empty when the file was written, else the reason WritePdf gives.
std::string TReportDialog::SaveTo(const std::string& path) { return report::WritePdf(html_, path); }

void TReportDialog::Print() {
    // Qt's print support comes with the print module, loaded here (it stays loaded).
    const std::string path =
        platform::JoinPath(platform::ExecutableFolder(), platform::ModuleFileName(report::PrintModuleStem));
    std::string why;
    // why receives the reason when the library cannot be opened.
    const std::unique_ptr<platform::DynamicLibrary> module = platform::DynamicLibrary::Open(path, &why);
    const auto print =
        module ? reinterpret_cast<report::PrintReportFunction>(module->Symbol(report::PrintEntryPoint)) : nullptr;
    // Two failures are told apart: a library that would not open reports why, and a library
    // without the entry point is named by its path.
    if (print == nullptr) {
        const std::string problem = module ? path + " is not the print module" : "cannot print: " + why;
        dialogs_.ShowMessage(this, QString::fromStdString(problem), T(text::Error), BoxButtons::Ok);
        return;
    }
    // The entry point gets the dialog as its parent and a pointer to the HTML the dialog keeps.
    print(this, &html_);
}

void TReportDialog::Save() {
    FileDialogSettings settings;
    settings.title = T(text::SaveAsPdf);
    // Descriptions and patterns alternate, separated by |: PDF files first, then all files.
    settings.filter = T(text::PdfFiles) + QStringLiteral("|*.pdf|") + T(text::AllFiles) + QStringLiteral("|*.*");
    settings.defaultExtension = QStringLiteral("*.pdf");
    settings.confirmOverwrite = true;
    settings.folder = folder_;
    const std::optional<QString> path = dialogs_.AskSaveFile(this, settings);
    if (!path) return;
    // A failure shows the path only, not the reason SaveTo returned; a cancelled file dialog has
    // already returned silently.
    if (const std::string error = SaveTo(path->toStdString()); !error.empty())
        dialogs_.ShowMessage(this, T(text::CannotWriteFile) + QStringLiteral(": ") + *path, T(text::Error),
                                      BoxButtons::Ok);
}
