#include "app/TerminationSignals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/TerminationRequests.h"

std::vector<int> TerminationSignals::Signals() { return platform::TerminationRequests::Signals(); }

TerminationSignals::TerminationSignals(QWidget* window)
    : window_(window), requests_(std::make_unique<platform::TerminationRequests>()) {
    if (requests_->watchFd() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(requests_->watchFd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::Arrived);
    }
    if (platform::TerminationRequests::SessionEndRequests())
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Arrived(); },
                Qt::DirectConnection);
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::Arrived() {
    requests_->Drain();
    // As the close box: the window's closing handler runs. Open dialogs close with it, so that a
    // modal one cannot keep the program alive; and the loops end even when the window had
    // closed before, so that a signal always ends the program.
    window_->close();
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}
