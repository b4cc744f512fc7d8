// The plant database's address as the user gives it: a postgresql:// URI or a key=value
// connection string. A password in it would be readable by every user of the computer (the
// process list, the shell's history, a settings file), so the tool refuses one, and every text
// that shows an address shows it with its secrets replaced by "***".
#pragma once

#include <string>

namespace history {

// Whether url carries a password (user:password@ in a URI, password= or sslpassword= among a
// URI's parameters or a connection string's keys).
bool UrlHasPassword(const std::string& url);
// url with each password replaced by "***"; a text that is not a well-formed address loses
// anything that might be one, so that no password is ever echoed.
std::string RedactedUrl(const std::string& url);
// message with every occurrence of a password of url replaced by "***" (for the client
// library's messages, which may quote a part of the address).
std::string RedactedMessage(const std::string& message, const std::string& url);

}  // namespace history
