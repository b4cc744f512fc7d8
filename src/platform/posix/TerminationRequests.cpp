/*
 * Turns termination signals into something an event loop can watch, using a pipe. The constructor
 * makes a non-blocking pipe, publishes its write end through an atomic, and installs one handler
 * for SIGTERM, SIGINT and SIGHUP, saving the handlers it replaces. The handler writes the signal's
 * number as one byte; the loop watches the read end and calls Drain. The destructor puts the saved
 * handlers back, then closes the pipe.
 */
#include "platform/TerminationRequests.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform {
namespace {

// The one thing a signal handler may reach: the pipe's write end (-1: none).
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int signal) {
    // errno is saved and restored, since the write can change it under the interrupted code.
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &number, 1);  // a full pipe has one already
    }
    errno = savedErrno;
}

constexpr int Closing[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

struct TerminationRequests::Handlers {
    int pipe[2] = {-1, -1};
    struct sigaction previous[std::size(Closing)] {};
};

std::vector<int> TerminationRequests::Signals() { return std::vector<int>(std::begin(Closing), std::end(Closing)); }

bool TerminationRequests::SessionEndRequests() { return false; }

TerminationRequests::TerminationRequests() : handlers_(std::make_unique<Handlers>()) {
    Handlers& h = *handlers_;
    // Here the pipe ends stay -1: watchFd returns -1, and the destructor does nothing.
    if (::pipe2(h.pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals keep their default
    signalPipe.store(h.pipe[1]);
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Closing); ++i) ::sigaction(Closing[i], &action, &h.previous[i]);
}

TerminationRequests::~TerminationRequests() {
    Handlers& h = *handlers_;
    if (h.pipe[0] < 0) return;
    for (size_t i = 0; i < std::size(Closing); ++i) ::sigaction(Closing[i], &h.previous[i], nullptr);
    // The old handlers are restored before the write end is withdrawn and closed.
    signalPipe.store(-1);
    ::close(h.pipe[0]);
    ::close(h.pipe[1]);
}

int TerminationRequests::watchFd() const { return handlers_->pipe[0]; }

void TerminationRequests::Drain() {
    if (handlers_->pipe[0] < 0) return;
    unsigned char drained[16];
    // The non-blocking read fails once the pipe is empty, which ends the loop.
    while (::read(handlers_->pipe[0], drained, sizeof drained) > 0) {}
}

}  // namespace platform
