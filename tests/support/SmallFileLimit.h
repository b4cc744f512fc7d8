// Lets files grow to a few bytes only, like a full disk; root is subject to it too, so the
// tests of a failed save run as root in CI. Restores the limit when it goes.
#pragma once

#include <gtest/gtest.h>

// Windows has no file size limit: there a test that needs one skips and says so.
#ifdef _WIN32
#define KD4410_SKIP_WITHOUT_FILE_SIZE_LIMIT() \
    GTEST_SKIP() << "a full disk is made with a file size limit (setrlimit), which Windows does not have"

#include <cstdint>

namespace testsupport {
// Never made: the skip above comes first.
class SmallFileLimit {
public:
    explicit SmallFileLimit(std::uintmax_t) {}
};
}  // namespace testsupport
#else
#define KD4410_SKIP_WITHOUT_FILE_SIZE_LIMIT() static_cast<void>(0)

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class SmallFileLimit {
public:
    explicit SmallFileLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallFileLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    SmallFileLimit(const SmallFileLimit&) = delete;
    SmallFileLimit& operator=(const SmallFileLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace testsupport
#endif
