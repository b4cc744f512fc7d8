// The system's requests to end the program, made something an event loop can watch. On POSIX
// these are SIGTERM, SIGINT and SIGHUP: the handler only writes the signal's number into a pipe
// whose read end the loop watches. On Windows a window program gets no such signal; the end of
// the user's session (log-off, shut-down) is the request, which the toolkit reports.
#pragma once

#include <memory>
#include <vector>

namespace platform {

class TerminationRequests {
public:
    // One at a time: the handlers lead to the newest instance until it is destroyed.
    TerminationRequests();
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Readable when a request arrived; -1 when there is nothing to watch.
    int watchFd() const;
    // Takes what arrived, so that the descriptor is quiet again.
    void Drain();

    // The signals that request the end (none on Windows).
    static std::vector<int> Signals();
    // Whether the end of the user's session is the request (Windows).
    static bool SessionEndRequests();

private:
    struct Handlers;
    std::unique_ptr<Handlers> handlers_;
};

}  // namespace platform
