#include "scan/input/LogFormatVerificator.h"

#include <optional>
#include <vector>

namespace quarn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool Has(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

std::optional<long> Number(std::string_view part) {
    if (part.empty() || part.size() > 9) return std::nullopt;
    long v = 0;
    for (char c : part) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool IsYear(const std::optional<long>& v) { return v && *v >= 2001 && *v <= 2499; }
bool AtMost(const std::optional<long>& v, long m) { return v && *v <= m; }
bool Between(const std::optional<long>& v, long lo, long hi) { return v && *v >= lo && *v <= hi; }

} // namespace

bool CLogFormatVerificator::IsIp(std::string_view t) {
    std::size_t colons = 0, i = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (!(IsHex(c) || c == ':' || c == '.')) break;
        if (c == ':') ++colons;
    }
    if (colons >= 2) return true;
    int dots = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        char c = t[k];
        if (c == '.') {
            if (k > 0 && t[k - 1] == '.') return false;
            ++dots;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return dots == 3;
}

bool CLogFormatVerificator::IsTime(std::string_view t) {
    int colons = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        char c = t[k];
        if (c == ':') {
            if (k > 0 && t[k - 1] == ':') return false;
            ++colons;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return colons == 2;
}

int CLogFormatVerificator::DateCode(std::string_view t, int& slashes, int& dashes, bool& timeFollows) {
    slashes = dashes = 0;
    timeFollows = false;
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    std::string_view parts[3];
    int part = 0;
    std::size_t start = i;
    char sep = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == ' ' || c == ',') break;
        if (c == ':') {
            timeFollows = true;
            break;
        }
        if (c == '/' || c == '-') {
            (c == '/' ? slashes : dashes)++;
            sep = c;
            if (part < 2) {
                parts[part++] = t.substr(start, i - start);
                start = i + 1;
            } else {
                ++part; // a third separator ends the date
                break;
            }
        }
    }
    if (part == 2) parts[2] = t.substr(start, i - start);
    if (!((slashes == 2 && dashes == 0) || (dashes == 2 && slashes == 0))) return -1;
    auto a = Number(parts[0]);
    auto d = Number(parts[1]);
    auto b = Number(parts[2]);
    if (!d) {
        if (parts[1].empty()) return -1;
        if ((parts[1].size() == 3 || parts[1].size() == 4) && IsYear(b)) return timeFollows ? 1 : 2;
        return -1;
    }
    if (!a || !b) return -1;
    if (IsYear(a)) {
        if (*d > 12) return (*d <= 31 && *b <= 12) ? 4 : -1;
        if (*b <= 12) return 128;
        if (Between(b, 13, 31)) return 8;
        return -1;
    }
    if (IsYear(b)) {
        if (*a <= 12) {
            if (*d <= 12) return 16;
            if (*d <= 31) return 32;
            return -1;
        }
        if (*a <= 31) return *d <= 12 ? 64 : -1;
        return -1;
    }
    if (*b < 100 && sep == '/') {
        if (AtMost(a, 12) && AtMost(d, 12)) return 256;
        if (AtMost(a, 12) && *d > 12) return 512;
        if (*a > 12 && AtMost(d, 12)) return 1024;
        return -1;
    }
    return -1;
}

int CLogFormatVerificator::Verify(std::string line, Flags& f, int& dateOrder, W3cColumnList& columns) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Step 1: the tokens.
    std::vector<std::string> tokens;
    std::string cur;
    bool inQuote = false, inBracket = false, bracketSeen = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        bool escaped = i > 0 && line[i - 1] == '\\';
        if (inBracket) {
            if (c == ']') {
                tokens.push_back(cur);
                cur.clear();
                inBracket = false;
                bracketSeen = true;
                f.nonCombined = f.ncsa = true;
                ++i; // the character after "]"
            } else {
                cur += c;
            }
            continue;
        }
        if (inQuote) {
            if (c == '"') {
                if (!escaped && !cur.empty()) {
                    tokens.push_back(cur);
                    cur.clear();
                    inQuote = false;
                }
                continue; // an empty pair leaves the quote open; an escaped quote is dropped
            }
            cur += c;
            continue;
        }
        if (c == ' ' || c == ',') {
            if (!cur.empty() || c == ',') tokens.push_back(cur);
            cur.clear();
            continue;
        }
        if (c == '"') {
            if (!escaped) inQuote = true;
            continue;
        }
        if (c == '[' && (i == 0 || line[i - 1] == ' ')) {
            inBracket = true;
            continue;
        }
        cur += c;
    }

    // Step 2: the columns.
    int client = -1, date = -1, time = -1, method = -1;
    bool bareMethod = false;
    for (int idx = 0; idx < static_cast<int>(tokens.size()); ++idx) {
        const std::string& t = tokens[idx];
        if (t.empty() || t == "-") continue;
        if (client < 0 && IsIp(t)) {
            client = idx;
            continue;
        }
        if (date < 0) {
            int slashes, dashes;
            bool follows;
            dateOrder = DateCode(t, slashes, dashes, follows);
            if (dateOrder != -1) {
                date = idx;
                if (follows) time = idx;
                continue;
            }
        }
        if (time < 0 && IsTime(t)) time = idx;
        if (method < 0) {
            if (t == "GET" || t == "POST" || t == "HEAD" || t == "PASS") {
                method = idx;
                bareMethod = true;
            } else if (t.rfind("GET", 0) == 0 || t.rfind("POST", 0) == 0 || t.rfind("HEAD", 0) == 0) {
                method = idx;
            }
        }
    }

    // Step 3: the decision.
    f.separateDateTime = bareMethod && time != date;
    if (date < 0) return -1;
    const int count = static_cast<int>(tokens.size());
    if (client < 0 && !bareMethod) {
        if (count < 2) return -1;
        const std::string& t0 = tokens[0];
        const std::string& t1 = tokens[1];
        if (t1 == "-") {
            if (!Has(t0, '.')) return -1;
            client = 0;
            f.hostNameClient = true;
        } else if (!Has(t0, '.')) {
            if (!Has(t1, '.')) return -1;
            client = 1;
        } else {
            if (Has(t1, '.')) return 2;
            client = 0;
        }
    }
    if (method < 0) return -1;
    int virtualHost = -1;
    if (!f.separateDateTime) {
        if (client == 1 && count > 0 && !Has(tokens[0], '=')) virtualHost = 0;
        if (f.ncsa && count == 10 && !Has(tokens[9], '=')) virtualHost = 9;
    }
    if (columns.empty()) {
        columns.emplace_back(virtualHost, kColVirtualHost);
        columns.emplace_back(date, kColDate);
        columns.emplace_back(time, kColTime);
        columns.emplace_back(client, kColClientIp);
        columns.emplace_back(method, kColMethod);
    }
    if (f.separateDateTime) {
        if (count != method + 1) f.w3c = true;
    } else {
        // An NCSA-style line needs its bracketed date.
        if (!bracketSeen) return -1;
        if (count == method + 2) {
            f.ncsa = false; // the common format: no referrer, no agent
        } else if (method >= count - 2) {
            return -1;
        } else {
            f.nonCombined = false;
        }
    }
    return 0;
}

} // namespace quarn
