// Plant database URLs as they may be shown: never with a password.
#pragma once

#include <string>

namespace history {

// True when url (postgresql:// or key=value) carries a password.
bool UrlHasPassword(const std::string& url);
// url with any password replaced by "***".
std::string RedactedUrl(const std::string& url);

}  // namespace history
