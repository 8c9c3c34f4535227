#include "visitors/ShortReferrer.h"

namespace quarn {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '?' || c == '#'; }

// The first token of text after start, '/', '?' and '#' separating (leading ones skipped).
std::string_view HostToken(std::string_view text, std::size_t start) {
    std::size_t begin = start;
    while (begin < text.size() && IsSeparator(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && !IsSeparator(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}

} // namespace

bool ShortReferrer(std::string_view referrer, std::string& out) {
    if (referrer.empty() || referrer == "-") return false;
    std::string_view head = referrer.substr(0, 100);
    std::size_t skip = 0;
    bool https = false;
    if (head.size() > 6 && head.substr(0, 7) == "http://") {
        skip = 7;
    } else if (head.size() >= 8 && head.substr(0, 8) == "https://") {
        skip = 8;
        https = true;
    }
    std::string_view host = HostToken(head, skip);
    if (host.empty()) return false;
    // A host that runs to the end of the first 100 characters may go on beyond them.
    if (skip + host.size() >= 100) host = HostToken(referrer.substr(0, 254), skip);
    if (https) {
        out.assign("https://").append(host);
    } else if (host.size() < 3 || host.substr(0, 3) != "www") {
        out.assign("www.").append(host);
    } else {
        out.assign(host);
    }
    return true;
}

} // namespace quarn
