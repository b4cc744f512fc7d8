#include "history/PlantUrl.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace history {
namespace {

constexpr const char* Hidden = "***";

// The parts of an address that are secrets: [begin, end) of the text as written.
using Span = std::pair<size_t, size_t>;

bool IsSecretKey(std::string key) {
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key == "password" || key == "sslpassword";
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %xx decoded; a malformed escape stays as written.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

size_t SchemeLength(const std::string& url) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        const std::string prefix = scheme;
        if (url.compare(0, prefix.size(), prefix) == 0) return prefix.size();
    }
    return 0;
}

// A URI's secrets: the password of its user information, and the values of its secret
// parameters. The user information ends where the client library ends it (the first '@' before
// a '/') or, for a password holding an unescaped '/', at the last '@' before the parameters;
// whichever reaches further.
std::vector<Span> UriSecrets(const std::string& url, size_t start) {
    std::vector<Span> secrets;
    size_t userInfoEnd = std::string::npos;
    const size_t firstStop = url.find_first_of("@/", start);
    if (firstStop != std::string::npos && url[firstStop] == '@') userInfoEnd = firstStop;
    const size_t query = url.find('?', start);
    const size_t lastAt = url.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (lastAt != std::string::npos && lastAt >= start && (userInfoEnd == std::string::npos || lastAt > userInfoEnd))
        userInfoEnd = lastAt;
    size_t rest = start;
    if (userInfoEnd != std::string::npos) {
        const size_t colon = url.find(':', start);
        if (colon < userInfoEnd && colon + 1 < userInfoEnd) secrets.emplace_back(colon + 1, userInfoEnd);
        rest = userInfoEnd + 1;
    }
    size_t parameter = url.find('?', rest);
    while (parameter != std::string::npos) {
        const size_t begin = parameter + 1;
        const size_t end = std::min(url.find('&', begin), url.size());
        const size_t equals = url.find('=', begin);
        if (equals < end && IsSecretKey(PercentDecoded(url.substr(begin, equals - begin))) && equals + 1 < end)
            secrets.emplace_back(equals + 1, end);
        parameter = end < url.size() ? end : std::string::npos;
    }
    return secrets;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A connection string's secrets: key = value pairs, a value plain or in single quotes with
// backslash escapes. A secret key without its '=' hides everything after it.
std::vector<Span> ConnectionStringSecrets(const std::string& text) {
    std::vector<Span> secrets;
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && IsSpace(text[i])) ++i;
    };
    while (true) {
        skipSpace();
        if (i >= text.size()) break;
        const size_t keyBegin = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=') ++i;
        const bool secret = IsSecretKey(text.substr(keyBegin, i - keyBegin));
        skipSpace();
        if (i >= text.size() || text[i] != '=') {
            if (secret && i < text.size()) secrets.emplace_back(i, text.size());
            if (i >= text.size()) break;
            continue;  // the client library refuses it; the next word is read as a key
        }
        ++i;
        skipSpace();
        const size_t valueBegin = i;
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
            i = std::min(i + 1, text.size());
        } else {
            for (; i < text.size() && !IsSpace(text[i]); ++i)
                if (text[i] == '\\') ++i;
            i = std::min(i, text.size());
        }
        if (secret && i > valueBegin) secrets.emplace_back(valueBegin, i);
    }
    return secrets;
}

std::vector<Span> Secrets(const std::string& url) {
    const size_t scheme = SchemeLength(url);
    return scheme > 0 ? UriSecrets(url, scheme) : ConnectionStringSecrets(url);
}

// A secret as the client library reads it: a URI's percent-decoded, a quoted value unquoted.
std::string Unescaped(const std::string& written, bool uri) {
    if (uri) return PercentDecoded(written);
    std::string value;
    const bool quoted = !written.empty() && written[0] == '\'';
    for (size_t i = quoted ? 1 : 0; i < written.size(); ++i) {
        if (quoted && written[i] == '\'') break;
        if (written[i] == '\\' && i + 1 < written.size()) ++i;
        value += written[i];
    }
    return value;
}

void ReplaceAll(std::string& text, const std::string& secret) {
    if (secret.empty()) return;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), Hidden);
}

}  // namespace

bool UrlHasPassword(const std::string& url) { return !Secrets(url).empty(); }

std::string RedactedUrl(const std::string& url) {
    std::string redacted = url;
    std::vector<Span> secrets = Secrets(url);
    std::sort(secrets.begin(), secrets.end());
    for (auto secret = secrets.rbegin(); secret != secrets.rend(); ++secret)  // from the end: spans stay valid
        redacted.replace(secret->first, secret->second - secret->first, Hidden);
    return redacted;
}

std::string RedactedMessage(const std::string& message, const std::string& url) {
    std::string redacted = message;
    const bool uri = SchemeLength(url) > 0;
    for (const auto& [begin, end] : Secrets(url)) {
        const std::string written = url.substr(begin, end - begin);
        ReplaceAll(redacted, written);
        ReplaceAll(redacted, Unescaped(written, uri));
    }
    return redacted;
}

}  // namespace history
