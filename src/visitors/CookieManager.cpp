#include "visitors/CookieManager.h"

#include <charconv>
#include <fstream>
#include <system_error>

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCookieFilePrefix = "cookieName_";
constexpr std::string_view kCookieFileExtension = ".ck";
constexpr std::string_view kNumericFilePrefix = "numCookie_";
constexpr std::string_view kNumericFileExtension = ".nck";

bool IsNoCookie(std::string_view text) { return text.empty() || text == "-"; }

} // namespace

CookieManager::CookieManager(std::string_view websiteName, fs::path dataFolder, std::string_view cookieName,
                             std::string_view secondCookieName, int modeFlag,
                             std::string_view numericCookieName)
    : modeFlag_(modeFlag), numericCookieName_(numericCookieName), websiteName_(websiteName) {
    names_.cookieName = std::string(cookieName);
    names_.secondCookieName = std::string(secondCookieName);
    names_.secondCookieEnabled = !secondCookieName.empty() && secondCookieName != "NULL";
    cookieFile_ = IdentityFilePath(dataFolder, kCookieFilePrefix, websiteName, kCookieFileExtension);
    numericFile_ = IdentityFilePath(dataFolder, kNumericFilePrefix, websiteName, kNumericFileExtension);
    Load();
}

CookieManager::CookieManager(std::string_view websiteName, fs::path dataFolder, std::string_view cookieName,
                             int modeFlag, std::string_view numericCookieName)
    : CookieManager(websiteName, std::move(dataFolder), cookieName, std::string_view(), modeFlag,
                    numericCookieName) {}

void CookieManager::Load() {
    loadedCleanly_ =
        ReadIdentityFile(cookieFile_, [this](std::string_view value, const VisitNumbers& numbers) {
            auto it = known_.find(value);
            if (it == known_.end()) {
                it =
                    known_.emplace(std::string(value), KnownCookie{std::string(value), names_.cookieName, {}})
                        .first;
            }
            it->second.numbers.insert(numbers.begin(), numbers.end());
        });

    // "time,value,name" lines; a malformed line is skipped.
    std::ifstream in(numericFile_, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t c1 = line.find(',');
        const std::size_t c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
        if (c2 == std::string::npos) {
            continue;
        }
        std::int32_t time = 0;
        double value = 0;
        const char* b = line.data();
        auto r1 = std::from_chars(b, b + c1, time);
        auto r2 = std::from_chars(b + c1 + 1, b + c2, value);
        if (r1.ec != std::errc() || r1.ptr != b + c1 || r2.ec != std::errc() || r2.ptr != b + c2) {
            continue;
        }
        numeric_[line.substr(c2 + 1)][time] = value;
    }
}

void CookieManager::AddKnownCookie(std::string_view cookieName, std::string_view value, std::int32_t number) {
    auto it = known_.find(value);
    if (it == known_.end()) {
        it = known_.emplace(std::string(value), KnownCookie{std::string(value), std::string(cookieName), {}})
                 .first;
    }
    it->second.numbers.insert(number);
}

void CookieManager::AddKnownCookieIfMissing(std::string_view cookieName, std::string_view value,
                                            std::int32_t number) {
    if (known_.find(value) == known_.end()) {
        known_.emplace(std::string(value),
                       KnownCookie{std::string(value), std::string(cookieName), {number}});
    }
}

bool CookieManager::MatchKnownCookie(std::string_view, std::string_view value, std::int32_t number,
                                     std::string_view, bool& alreadyListed) {
    alreadyListed = false;
    auto it = known_.find(value);
    if (it == known_.end()) {
        return false;
    }
    VisitNumbers& numbers = it->second.numbers;
    const bool seenBefore = !numbers.empty() && *numbers.begin() <= number;
    alreadyListed = !numbers.insert(number).second;
    return seenBefore;
}

const KnownCookie* CookieManager::FindKnownCookie(std::string_view value) const {
    auto it = known_.find(value);
    return it == known_.end() ? nullptr : &it->second;
}

void CookieManager::AddScanCookieVisitor(std::string_view cookie, std::int32_t visitorNumber) {
    if (IsNoCookie(cookie)) {
        return;
    }
    auto it = scan_.find(cookie);
    if (it == scan_.end()) {
        it = scan_.emplace(std::string(cookie), VisitNumbers{}).first;
    }
    it->second.insert(visitorNumber);
}

void CookieManager::AddNumericalCookieValue(std::int32_t time, double value, std::string_view cookieName) {
    auto it = numeric_.find(cookieName);
    if (it == numeric_.end()) {
        it = numeric_.emplace(std::string(cookieName), std::map<std::int32_t, double>{}).first;
    }
    it->second[time] = value;
}

bool CookieManager::HasVisitorCookieValue(std::int32_t time, std::string_view cookieName) const {
    auto it = numeric_.find(cookieName);
    return it != numeric_.end() && it->second.count(time) != 0;
}

bool CookieManager::SaveNumericalCookies() {
    // The numeric file reuses the identity-file writer: each line's "identity" is the whole
    // "time,value,name" text and carries no numbers.
    return WriteIdentityFile(numericFile_, [this](const auto& emit) {
        char buf[64];
        for (const auto& [name, byTime] : numeric_) {
            for (const auto& [time, value] : byTime) {
                char* p = std::to_chars(buf, buf + 16, time).ptr;
                *p++ = ',';
                auto r = std::to_chars(p, buf + sizeof buf - 1, value);
                if (r.ec != std::errc()) {
                    continue;
                }
                *r.ptr++ = ',';
                std::string line(buf, r.ptr);
                line += name;
                emit(line, VisitNumbers{});
            }
        }
    });
}

bool CookieManager::SaveCookieFile(std::int32_t time) {
    lastSaveTime_ = time;
    return WriteIdentityFile(cookieFile_, [this](const auto& emit) {
        for (const auto& [value, record] : known_) {
            emit(value, record.numbers);
        }
    });
}

} // namespace quarn
