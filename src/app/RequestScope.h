// The one place that clears the request flag: a handler of an operator's request holds a
// RequestScope from the moment its request is marked, and the flag is cleared when the scope
// ends, on every way out (a return, a failure, an exception).
#pragma once

#include "app/MainF.h"

class TMainF::RequestScope {
public:
    explicit RequestScope(TMainF& window) : window_(window) {}
    ~RequestScope() { window_.requestPending = false; }
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

private:
    TMainF& window_;
};
