#include "reports/BrowserClassifier.h"

#include <vector>

namespace quarn {

namespace {

constexpr std::size_t kExaminedLength = 997;
constexpr int kExaminedTokens = 5;

std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(separators, at);
        if (start == std::string_view::npos) break;
        const std::size_t end = text.find_first_of(separators, start);
        tokens.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        at = end;
    }
    return tokens;
}

bool IsVersionChar(char c) { return c == '.' || c == '/' || (c >= '0' && c <= '9'); }

// The name and the version characters right after its first occurrence.
std::string NameWithVersion(std::string_view token, std::string_view name) {
    std::size_t p = token.find(name);
    std::string out(name);
    for (p += name.size(); p < token.size() && IsVersionChar(token[p]); ++p)
        out += token[p];
    return out;
}

std::string_view WithoutFinalSemicolon(std::string_view s) {
    return !s.empty() && s.back() == ';' ? s.substr(0, s.size() - 1) : s;
}

} // namespace

void ExtractBrowserName(std::string& agent) {
    if (agent.empty()) return;
    const std::string copy = agent.substr(0, kExaminedLength);
    std::vector<std::string_view> tokens = SplitTokens(copy, "()");
    if (tokens.empty()) {
        tokens = SplitTokens(copy, " ");
        if (tokens.size() > 1) tokens.resize(1);
    }
    std::string candidate, result;
    bool final = false;
    for (int n = 0; n < kExaminedTokens && n < static_cast<int>(tokens.size()) && !final; ++n) {
        const std::string_view token = tokens[static_cast<std::size_t>(n)];
        auto has = [&](std::string_view name) { return token.find(name) != std::string_view::npos; };
        auto restFrom = [&](std::string_view name) { return token.substr(token.find(name)); };
        switch (n) {
        case 0:
            candidate = token;
            if (token.front() != 'M' && token.size() > 1) {
                for (std::string_view name : {"Opera", "Lynx"}) {
                    if (!has(name)) continue;
                    result = NameWithVersion(token, name);
                    final = true;
                }
            }
            break;
        case 1:
            for (std::string_view name :
                 {"AOL", "Konqueror", "Avant", "Roadrunner", "Camino", "WebTV", "MSIE"}) {
                if (!has(name)) continue;
                const std::string_view rest = restFrom(name);
                if (name == "Avant") {
                    result = "Avant";
                    final = true;
                } else if (name == "MSIE") {
                    candidate = WithoutFinalSemicolon(rest.substr(0, 9));
                } else {
                    result = rest.size() > name.size() ? WithoutFinalSemicolon(rest) : rest;
                    final = true;
                }
                if (final) break;
            }
            break;
        case 2:
        case 3: {
            static constexpr std::string_view kThird[] = {"Firefox", "Opera", "Netscape",
                                                          "AOL",     "Gecko", "MSIE"};
            static constexpr std::string_view kFourth[] = {"MSIE", "Gecko", "AOL"};
            const std::string_view* names = n == 2 ? kThird : kFourth;
            const std::size_t count = n == 2 ? std::size(kThird) : std::size(kFourth);
            for (std::size_t i = 0; i < count && !final; ++i) {
                if (!has(names[i])) continue;
                if (names[i] == "Gecko") {
                    candidate = "Gecko";
                } else {
                    result = restFrom(names[i]);
                    final = true;
                }
            }
            break;
        }
        case 4:
            for (std::string_view name : {"Chrome", "Safari", "Firefox", "Gecko"}) {
                if (!has(name)) continue;
                const std::string_view rest = restFrom(name);
                if (name == "Chrome") {
                    std::size_t end = rest.find(' ');
                    const std::size_t dot = rest.find('.');
                    if (dot != std::string_view::npos) end = std::min(end, rest.find('.', dot + 1));
                    result = rest.substr(0, end);
                    final = true;
                } else if (name == "Gecko") {
                    candidate = "Gecko";
                } else {
                    result = rest;
                    final = true;
                }
                if (final) break;
            }
            break;
        }
    }
    if (!final) result = candidate;
    agent = result.empty() ? "X" : result;
}

std::string ReducePlusAgent(std::string_view agent) {
    const std::size_t msie = agent.find("MSIE");
    if (msie != std::string_view::npos) {
        const std::size_t plus = agent.find('+', msie);
        if (plus == std::string_view::npos) return std::string(agent);
        if (plus + 1 == agent.size()) return "-";
        std::string out = "MSIE ";
        bool dot = false;
        for (std::size_t p = plus + 1; p < agent.size(); ++p) {
            const char c = agent[p];
            if (c == '.' && !dot)
                dot = true;
            else if (c < '0' || c > '9')
                break;
            out += c;
        }
        return out;
    }
    if (agent.size() < 7) return std::string(agent);
    const std::size_t first = agent.find('+');
    if (agent.starts_with("Mozilla")) {
        if (first == std::string_view::npos) return std::string(agent) + " " + std::string(agent);
        return std::string(agent.substr(0, first)) + " " + std::string(agent.substr(agent.rfind('+') + 1));
    }
    if (first == std::string_view::npos) return "-";
    return std::string(agent.substr(0, first));
}

} // namespace quarn
