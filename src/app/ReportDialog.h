// File > Commissioning report...: the report of the transmitter attached, from its latest
// records, as a preview, printed through Qt's print dialog (in the print module, loaded at the
// first print) or saved as a PDF.
#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class QTextBrowser;
class UserDialogs;

class TReportDialog : public QDialog {
public:
    // html: the report made by history::ReportHtml; folder: where the PDF's save dialog opens;
    // dialogs: where its boxes and file dialogs go; parent: the main window.
    TReportDialog(UserDialogs& dialogs, QString folder, QWidget* parent, std::string html, uint16_t serial);

    QTextBrowser* preview = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

    // Saves the PDF to path; "" or why not.
    std::string SaveTo(const std::string& path);

private:
    void Print();
    void Save();

    UserDialogs& dialogs_;
    QString folder_;
    std::string html_;
    uint16_t serial_;
};
