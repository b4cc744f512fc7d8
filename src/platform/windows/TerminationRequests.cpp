#include "platform/TerminationRequests.h"

namespace platform {

// Windows has no termination signals for a window program: the end of the session reaches the
// toolkit as a request to save, and the window closes then as by its close box.
struct TerminationRequests::Handlers {};

TerminationRequests::TerminationRequests() : handlers_(std::make_unique<Handlers>()) {}
TerminationRequests::~TerminationRequests() = default;
int TerminationRequests::watchFd() const { return -1; }
void TerminationRequests::Drain() {}
std::vector<int> TerminationRequests::Signals() { return {}; }
bool TerminationRequests::SessionEndRequests() { return true; }

}  // namespace platform
