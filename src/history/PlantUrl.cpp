/*
 * Replaces the password in a URL's user:password@ part or in a password= key with "***". A URL has
 * a password when this redaction changes it.
 */
#include "history/PlantUrl.h"

#include <regex>

namespace history {
namespace {
const std::regex UserPassword(R"(^([a-zA-Z]+://[^/@?#]*?:)[^/@?#]*@)");
// Matches a password at the start, after ?, & or whitespace, quoted or up to & or whitespace, in
// any letter case.
const std::regex PasswordKey(R"((^|[?&\s])(password\s*=\s*)('(\\.|[^'])*'|[^&\s]*))", std::regex::icase);
}  // namespace

bool UrlHasPassword(const std::string& url) { return RedactedUrl(url) != url; }

std::string RedactedUrl(const std::string& url) {
    std::string text = std::regex_replace(url, UserPassword, "$1***@");
    return std::regex_replace(text, PasswordKey, "$1$2***");
}

}  // namespace history
