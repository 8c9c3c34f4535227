#include "scan/input/CookieValue.h"

namespace quarn {

bool ExtractCookieValue(std::string_view cookie, std::string_view separators, std::string_view name,
                        std::string& value, bool secondEnabled, std::string_view secondName,
                        std::string& secondValue, int startPos, int count, std::string_view separatorText) {
    value.clear();
    std::size_t pos = 0;
    const std::size_t n = cookie.size();
    // The separators as a table: the cookie field is walked once per hit, character by character.
    bool sepTable[256] = {};
    for (char c : separators)
        sepTable[static_cast<unsigned char>(c)] = true;
    auto isSep = [&sepTable](char c) { return sepTable[static_cast<unsigned char>(c)]; };
    while (pos < n) {
        while (pos < n && isSep(cookie[pos]))
            ++pos;
        if (pos >= n) break;
        std::size_t start = pos;
        while (pos < n && !isSep(cookie[pos]))
            ++pos;
        std::string_view token = cookie.substr(start, pos - start);
        if (token.size() > name.size() && token.substr(0, name.size()) == name && token[name.size()] == '=') {
            std::string_view afterEq = token.substr(name.size() + 1);
            if (startPos >= 0) {
                long long from = static_cast<long long>(name.size()) + startPos - 1;
                if (from >= 0 && static_cast<std::size_t>(from) < token.size() && count > 0)
                    value.assign(
                        token.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
            } else if (!separatorText.empty() && count > 0) {
                const char sep = separatorText[0];
                std::string_view rest = token.substr(name.size()); // from the "=" on
                int seen = 0;
                std::size_t i = 0;
                for (; i < rest.size(); ++i) {
                    if (rest[i] == sep && ++seen == count) break;
                }
                if (seen == count) {
                    std::size_t from = i + 1;
                    std::size_t to = from;
                    while (to < rest.size() && rest[to] != sep && rest[to] != ';')
                        ++to;
                    value.assign(rest.substr(from, to - from));
                } else {
                    value.assign(afterEq);
                }
            } else {
                value.assign(afterEq);
            }
            break;
        }
        if (secondEnabled && token.size() > secondName.size() &&
            token.substr(0, secondName.size()) == secondName) {
            std::size_t eq = token.find('=');
            secondValue.assign(eq == std::string_view::npos ? std::string_view() : token.substr(eq + 1));
        }
    }
    return !value.empty() && value != "-";
}

} // namespace quarn
