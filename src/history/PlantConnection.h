// One connection to the plant database, made and used without ever blocking for longer than a
// short slice: each wait polls the socket for at most 50 ms and then looks at the interrupt
// flag, so that Interrupt from another thread ends whatever is in flight at once, and our own
// deadlines end a connection attempt or a statement that the server never answers.
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace history {

struct PlantTimeouts {
    std::chrono::milliseconds connect{5000};     // the connection made, TLS and log-in included (unless
                                                 // the URL sets connect_timeout)
    std::chrono::milliseconds statement{20000};  // the server's limit for one statement
};

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

struct ConninfoDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ConninfoPtr = std::unique_ptr<PQconninfoOption, ConninfoDeleter>;

// The settings url gives (a postgresql:// URI or key=value pairs); nothing, and why it is not a
// valid address (without its password) in error.
ConninfoPtr ParsePlantUrl(const std::string& url, std::string& error);

class PlantConnection {
public:
    PlantConnection(std::string url, PlantTimeouts timeouts);
    ~PlantConnection();
    PlantConnection(const PlantConnection&) = delete;
    PlantConnection& operator=(const PlantConnection&) = delete;

    // Connects unless connected; true when a new connection was made. "" or why in error.
    bool Open(std::string& error);
    void Close();
    // Runs one statement with text parameters (nothing for NULL); its result, or nothing and why
    // in error (and the server's SQLSTATE in sqlState when it refused the statement).
    ResultPtr Run(const char* sql, const std::vector<std::optional<std::string>>& parameters, std::string& error,
                  std::string* sqlState = nullptr);
    ResultPtr Run(const char* sql, std::string& error) { return Run(sql, {}, error); }

    // From any thread; every call from now on fails.
    void Interrupt() { interrupted_ = true; }
    bool interrupted() const { return interrupted_; }
    // Whether a call waits for the server at this moment.
    bool waiting() const { return waiting_; }
    // Whether the last Run failed because the connection broke (a server restarted since the
    // connection was made), rather than by an answer, a time-out or an interrupt.
    bool broken() const { return broken_; }
    PGconn* get() const { return connection_; }
    const std::string& url() const { return url_; }

private:
    enum class Waited { Ready, Slice, Interrupted, TimedOut };
    Waited Wait(bool read, bool write, std::chrono::steady_clock::time_point deadline);
    // The connection's last error, its password (if any) hidden.
    std::string ConnectionError() const;
    std::string Abandon(const std::string& why);

    std::string url_;
    PlantTimeouts timeouts_;
    PGconn* connection_ = nullptr;
    bool broken_ = false;
    std::atomic<bool> interrupted_{false}, waiting_{false};
};

// A message from the server or the client library without its trailing line break.
std::string Trimmed(const char* message);

}  // namespace history
