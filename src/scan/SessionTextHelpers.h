// Small text helpers of the session analysis.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarn::session_text {

inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The text after key up to the next '&' (or the end); empty when key is missing.
inline std::string ValueAfter(std::string_view text, std::string_view key, bool* found = nullptr) {
    std::size_t at = text.find(key);
    if (found) *found = at != std::string_view::npos;
    if (at == std::string_view::npos) return {};
    std::string_view rest = text.substr(at + key.size());
    return std::string(rest.substr(0, rest.find('&')));
}

// A host from text: up to the first '/', '&' or blank, at most limit characters.
inline std::string HostPart(std::string_view text, std::size_t limit = 254) {
    std::size_t end = text.find_first_of("/& ");
    std::string_view host = text.substr(0, end);
    if (host.size() > limit) host = host.substr(0, limit);
    return std::string(host);
}

} // namespace quarn::session_text
