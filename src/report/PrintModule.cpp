// kd4410-print.so: the report's printing for the window, loaded at its first print (see
// PrintReport.h).
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <string>
#include <type_traits>

#include "report/PrintReport.h"

extern "C" __attribute__((visibility("default"))) bool kd4410PrintReport(QWidget* parent, const std::string* html) {
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted) return false;
        QTextDocument document;
        document.setHtml(QString::fromStdString(*html));
        document.print(&printer);
        return true;
    } catch (...) {
        return false;  // nothing crosses into the window's event loop
    }
}

// The entry point keeps the type the window calls it by.
static_assert(std::is_same_v<decltype(&kd4410PrintReport), report::PrintReportFunction>);
