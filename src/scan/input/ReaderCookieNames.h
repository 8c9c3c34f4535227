// What the record parsers read of the run's cookie manager: the identity cookie's name and
// the second (session) cookie. The visitors layer fills it and hands it to each reader.
#pragma once

#include <string>

namespace quarn {

struct ReaderCookieNames {
    std::string cookieName;           // identity cookie; empty when the project has none
    std::string secondCookieName;     // session cookie
    bool secondCookieEnabled = false; // set when the second name is neither empty nor "NULL"
};

} // namespace quarn
