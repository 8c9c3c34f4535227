// Finding a named cookie's value in a log's cookie field, with the project's advanced cookie
// modes (a part cut by position or by a separator) and the optional second (session) cookie.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Cuts the cookie text at any of the separator characters (no cut when there are none) and
// looks for "name=" at the start of a token. startPos >= 0 (position mode): the value is
// count characters from position name length + startPos - 1 of the token. Otherwise, with a
// separator text, the value follows the count-th occurrence of its first character after the
// "=" up to the next occurrence or ';' (everything after "=" when there are fewer). With
// neither, everything after "=". A token starting with the second name (when enabled) gives
// the second value after its "=". True when the value is neither empty nor "-".
bool ExtractCookieValue(std::string_view cookie, std::string_view separators, std::string_view name,
                        std::string& value, bool secondEnabled, std::string_view secondName,
                        std::string& secondValue, int startPos, int count, std::string_view separatorText);

} // namespace quarn
