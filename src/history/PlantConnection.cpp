/*
 * Drives one libpq connection in non-blocking mode. Open starts the connection with the URL's
 * settings merged into ours and steps PQconnectPoll; Run sends one parameterized statement,
 * flushes it and collects its results. Both wait only through Wait, which polls the socket for at
 * most one 50 ms slice and then checks interrupted_ and the deadline. Their loops therefore end on
 * an interrupt, a time-out or a lost connection, and each of these closes the connection through
 * Abandon. broken_ marks only the failures of the connection itself.
 */
#include "history/PlantConnection.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "history/PlantUrl.h"

namespace history {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds Slice{50};
// What the client allows beyond the server's statement time-out before it gives up itself (a
// server that stopped, a network that silently lost the connection).
constexpr std::chrono::milliseconds StatementGrace{5000};

void IgnoreNotice(void*, const char*) {}  // "already exists, skipping" is no news to the user

std::string Seconds(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    // Whole seconds read as seconds and anything else in milliseconds: 5000 gives "5 s", 5500
    // gives "5500 ms".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// What the URL sets of what we set too: the options it gives the server ("-c search_path=..."),
// to which ours are added, and its connect_timeout (seconds), which replaces our deadline.
bool UrlSettings(const std::string& url, std::string& options, std::chrono::milliseconds& connect,
                 std::string& error) {
    const ConninfoPtr parsed = ParsePlantUrl(url, error);
    if (!parsed) return false;
    for (const PQconninfoOption* o = parsed.get(); o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        const std::string keyword = o->keyword;
        if (keyword == "options") options = o->val;
        // A value that is zero, negative or not a number reads 0 here and leaves our deadline in
        // place; "10" makes it 10 s.
        if (keyword == "connect_timeout" && std::atoi(o->val) > 0) connect = std::chrono::seconds(std::atoi(o->val));
    }
    return true;
}

// Whether the socket is ready within one slice (or an error for libpq to find).
bool Poll(int socket, bool read, bool write, std::chrono::milliseconds slice) {
#ifdef _WIN32
    WSAPOLLFD fd{};
    fd.fd = static_cast<SOCKET>(socket);
    fd.events = static_cast<SHORT>((read ? POLLRDNORM : 0) | (write ? POLLWRNORM : 0));
    // Any nonzero return, the error return included, counts as ready so that libpq meets the error
    // itself.
    return WSAPoll(&fd, 1, static_cast<INT>(slice.count())) != 0;
#else
    pollfd fd{socket, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
    const int ready = poll(&fd, 1, static_cast<int>(slice.count()));
    // An interrupted poll (EINTR) counts as not ready, like an empty slice; any other error counts
    // as ready so that libpq meets it.
    return ready > 0 || (ready < 0 && errno != EINTR);
#endif
}

// The server's message without its severity, its detail in brackets.
std::string ServerMessage(const PGresult* result) {
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (primary == nullptr) return Trimmed(PQresultErrorMessage(result));
    const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    return std::string(primary) + (detail ? " (" + Trimmed(detail) + ")" : std::string());
}

}  // namespace

ConninfoPtr ParsePlantUrl(const std::string& url, std::string& error) {
    char* message = nullptr;
    // PQconninfoParse takes a URI or key=value text; on failure it returns null and may allocate
    // message, which is freed below either way.
    ConninfoPtr parsed(PQconninfoParse(url.c_str(), &message));
    if (!parsed)
        error = "the plant database's address " + RedactedUrl(url) + " is not valid" +
                (message ? ": " + RedactedMessage(Trimmed(message), url) : std::string());
    PQfreemem(message);
    return parsed;
}

std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

PlantConnection::PlantConnection(std::string url, PlantTimeouts timeouts)
    : url_(std::move(url)), timeouts_(timeouts) {}

PlantConnection::~PlantConnection() { Close(); }

void PlantConnection::Close() {
    if (connection_ != nullptr) PQfinish(connection_);  // non-blocking: it only says goodbye
    connection_ = nullptr;
}

std::string PlantConnection::ConnectionError() const {
    std::string message = Trimmed(connection_ ? PQerrorMessage(connection_) : "out of memory");
    // Each line break, with the blanks after it, becomes "; "; e.g. "refused\n\tIs the server
    // running" reads "refused; Is the server running".
    for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at)) {
        const size_t end = message.find_first_not_of(" \t\n", at);  // one line
        message.replace(at, (end == std::string::npos ? message.size() : end) - at, "; ");
    }
    return RedactedMessage(message, url_);
}

// Closes first, so that no failure path leaves a half-open connection; the next Open starts anew.
std::string PlantConnection::Abandon(const std::string& why) {
    Close();
    return why;
}

PlantConnection::Waited PlantConnection::Wait(bool read, bool write, Clock::time_point deadline) {
    if (interrupted_) return Waited::Interrupted;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Waited::TimedOut;
    // The slice is cut to what is left before the deadline, rounded up: with 30.2 ms left it polls
    // 31 ms, and with 2 s left it polls 50 ms.
    const auto slice = std::min<std::chrono::milliseconds>(
        Slice, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    waiting_ = true;
    const bool ready = Poll(PQsocket(connection_), read, write, slice);
    waiting_ = false;
    // Checked again after the poll, so an Interrupt during the slice wins over a ready socket.
    if (interrupted_) return Waited::Interrupted;
    return ready ? Waited::Ready : Waited::Slice;
}

bool PlantConnection::Open(std::string& error) {
    error.clear();
    if (interrupted_) {
        error = "the plant database was given up (interrupted)";
        return false;
    }
    // Already connected: false with error empty, which callers read as "nothing new".
    if (connection_ != nullptr && PQstatus(connection_) == CONNECTION_OK) return false;
    Close();
    std::string options;
    std::chrono::milliseconds connect = timeouts_.connect;
    if (!UrlSettings(url_, options, connect, error)) return false;
    // statement_timeout has the server itself end a long statement; extra_float_digits=3 has real
    // columns sent with enough digits to read back exactly.
    options += " -c statement_timeout=" + std::to_string(timeouts_.statement.count()) + " -c extra_float_digits=3";
    // libpq takes whole seconds, so milliseconds are rounded up: 1500 ms gives 2.
    const std::string connectSeconds = std::to_string((connect.count() + 999) / 1000);
    // Ours first, so that the URL's own settings win; the server options and the encoding last,
    // since the records' texts and floats depend on them.
    const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "application_name", "dbname",
                          "options", "client_encoding", nullptr};
    const char* values[] = {connectSeconds.c_str(), "1", "10", "5", "3", "30000", "kd4410", url_.c_str(),
                            options.c_str(), "UTF8", nullptr};
    // The last argument expands dbname, so each setting the URL names overrides the keys before
    // it; options and client_encoding come after it and override the URL.
    connection_ = PQconnectStartParams(keys, values, 1);
    const std::string where = "cannot reach the plant database at " + RedactedUrl(url_) + ": ";
    if (connection_ == nullptr || PQstatus(connection_) == CONNECTION_BAD) {
        error = Abandon(where + ConnectionError());
        return false;
    }
    const Clock::time_point deadline = Clock::now() + connect;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK) {
        if (status == PGRES_POLLING_FAILED || PQsocket(connection_) < 0) {
            error = Abandon(where + ConnectionError());
            return false;
        }
        const bool reading = status == PGRES_POLLING_READING;
        switch (Wait(reading, !reading, deadline)) {
        case Waited::Interrupted: error = Abandon("the plant database was given up (interrupted)"); return false;
        case Waited::TimedOut:
            error = Abandon("no answer from the plant database at " + RedactedUrl(url_) + " within " +
                            Seconds(connect));
            return false;
        case Waited::Slice:
            if (!reading) break;  // reading early is harmless; TLS may hold what the socket no longer shows
            [[fallthrough]];
        case Waited::Ready: status = PQconnectPoll(connection_); break;
        }
    }
    PQsetnonblocking(connection_, 1);
    PQsetNoticeProcessor(connection_, IgnoreNotice, nullptr);
    return true;
}

ResultPtr PlantConnection::Run(const char* sql, const std::vector<std::optional<std::string>>& parameters,
                               std::string& error, std::string* sqlState) {
    // Set again only by the failures below that lose the connection; time-outs and interrupts
    // leave it false.
    broken_ = false;
    Open(error);
    if (!error.empty()) return nullptr;
    std::vector<const char*> values;
    // A missing parameter goes as a null pointer, which libpq sends as SQL NULL.
    for (const auto& p : parameters) values.push_back(p ? p->c_str() : nullptr);
    const std::string lost = "the plant database at " + RedactedUrl(url_) + ": ";
    if (PQsendQueryParams(connection_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                          0) == 0) {
        broken_ = true;
        error = Abandon(lost + ConnectionError());
        return nullptr;
    }
    // Our deadline lies beyond the server's statement_timeout, so a server that still answers ends
    // the statement with its own error first; e.g. 20 s plus 5 s gives up at 25 s.
    const Clock::time_point deadline = Clock::now() + timeouts_.statement + StatementGrace;
    // Waits one slice (reading too, so that the server's answers are taken in while sending), then
    // consumes whatever arrived; a false return has already closed the connection and set error.
    const auto waitFor = [&](bool write) {
        switch (Wait(true, write, deadline)) {
        case Waited::Interrupted: error = Abandon("the plant database was given up (interrupted)"); return false;
        case Waited::TimedOut:
            error = Abandon(lost + "no answer within " + Seconds(timeouts_.statement + StatementGrace));
            return false;
        case Waited::Ready:
        case Waited::Slice: break;
        }
        if (PQconsumeInput(connection_) == 0) {
            broken_ = true;
            error = Abandon(lost + ConnectionError());
            return false;
        }
        return true;
    };
    // PQflush returns 1 while part of the statement is still unsent, 0 once all of it is sent, and
    // -1 on failure.
    for (int unsent = PQflush(connection_); unsent != 0; unsent = PQflush(connection_))
        if (unsent < 0 || !waitFor(true)) {
            if (error.empty()) {
                broken_ = true;
                error = Abandon(lost + ConnectionError());
            }
            return nullptr;
        }
    ResultPtr kept;  // the first failure, else the last result
    while (true) {
        while (PQisBusy(connection_) == 0) {
            ResultPtr result(PQgetResult(connection_));
            if (result == nullptr) {
                const ExecStatusType status = PQresultStatus(kept.get());
                if (kept != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) return kept;
                error = kept ? RedactedMessage(ServerMessage(kept.get()), url_) : lost + "no result";
                const char* state = kept ? PQresultErrorField(kept.get(), PG_DIAG_SQLSTATE) : nullptr;
                if (sqlState != nullptr) *sqlState = state ? state : "";
                // A server error leaves the connection usable; only a lost connection is closed
                // and marked broken.
                if (PQstatus(connection_) != CONNECTION_OK) {
                    broken_ = true;
                    Close();
                }
                return nullptr;
            }
            const bool keptFailed = kept != nullptr && PQresultStatus(kept.get()) != PGRES_COMMAND_OK &&
                                    PQresultStatus(kept.get()) != PGRES_TUPLES_OK;
            // Keeps the first failed result, otherwise the newest; every result is still read, so
            // that PQgetResult reaches its null and the connection is free for the next statement.
            if (!keptFailed) kept = std::move(result);
        }
        if (!waitFor(false)) return nullptr;
    }
}

}  // namespace history
