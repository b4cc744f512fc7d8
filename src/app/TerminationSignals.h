// Closing by the system closes the window as its close box does, so the closing handler runs (the
// settings are written) and the program ends normally. The requests themselves (SIGTERM, SIGINT
// and SIGHUP on Linux, the end of the session on Windows) are platform::TerminationRequests'; this
// is the event loop's half, which watches them.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

class QSocketNotifier;
class QWidget;

namespace platform {
class TerminationRequests;
}

class TerminationSignals : public QObject {
public:
    // One at a time: the handlers lead to the newest instance until it is destroyed.
    explicit TerminationSignals(QWidget* window);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The signals that close the window (none on Windows).
    static std::vector<int> Signals();

private:
    void Arrived();

    QWidget* window_;
    std::unique_ptr<platform::TerminationRequests> requests_;
    std::unique_ptr<QSocketNotifier> notifier_;  // goes before the requests' pipe closes
};
