#include "reports/BrowserNumbering.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_map>

#include "reports/WorkFileEscaping.h"

namespace quarn {
namespace {

// Counts and numbers of a sound file stay far below this; a larger or negative one is damage,
// and reading it would let the counting run past the 32-bit range.
constexpr std::int32_t kLargestStoredValue = 1 << 30;

bool ParseNumber(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty() && value >= 0 && value <= kLargestStoredValue;
}

} // namespace

std::string BrowserKey(std::string_view text) { return std::string(text.substr(0, kBrowserKeyChars)); }

std::int32_t LoadLongBrowsers(const std::filesystem::path& file, BrowserMap& map,
                              std::map<std::int32_t, std::string>* names) {
    std::int32_t largest = 0;
    std::string content;
    if (!ReadWorkFile(file, content)) return largest;
    bool first = true;
    ForEachWorkFileLine(content, [&](std::string_view line) {
        if (first) {
            first = false;
            return;
        }
        const std::size_t c1 = line.find(',');
        if (c1 == std::string_view::npos) return;
        const std::size_t c2 = line.find(',', c1 + 1);
        if (c2 == std::string_view::npos) return;
        BrowserEntry entry;
        if (!ParseNumber(line.substr(0, c1), entry.count) ||
            !ParseNumber(line.substr(c1 + 1, c2 - c1 - 1), entry.number))
            return;
        largest = std::max(largest, entry.number);
        std::string key = BrowserKey(UnescapeWorkFileText(line.substr(c2 + 1)));
        if (names) names->emplace(entry.number, key);
        map.emplace(std::move(key), entry);
    });
    return largest;
}

bool WriteLongBrowsers(const std::filesystem::path& file, const BrowserMap& map) {
    std::string content = "1,1\n";
    for (const auto& [text, entry] : map) {
        content += std::to_string(entry.count);
        content += ',';
        content += std::to_string(entry.number);
        content += ',';
        // The last field: the reader splits at the first two commas, so a comma of the agent
        // ("KHTML, like Gecko") stays as it is.
        content += EscapeFieldText(BrowserKey(text), "");
        content += '\n';
    }
    return RewriteWorkFile(file, content);
}

bool NumberSessionsByKey(PaidClickSessions& sessions, bool hasGlobalFilters,
                         const std::filesystem::path& file) {
    BrowserMap map;
    std::int32_t next = LoadLongBrowsers(file, map) + 1;
    // The entry of each key met: many sessions share few browser texts, so each text is looked
    // up in the ordered map (and copied) once.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, BrowserEntry*, Hash, std::equal_to<>> entryOfKey;
    const std::int32_t last = sessions.LastIndex();
    for (std::int32_t i = 0; i <= last; ++i) {
        PaidClickSession* session = sessions.At(i);
        if (!session) continue;
        if (hasGlobalFilters && session->ExcludedByFilters()) continue;
        if (session->IsSpider()) continue;
        const std::string_view key = session->BrowserText().substr(0, kBrowserKeyChars);
        auto known = entryOfKey.find(key);
        if (known == entryOfKey.end()) {
            auto [it, added] = map.try_emplace(std::string(key));
            if (added) it->second.number = next++;
            known = entryOfKey.emplace(it->first, &it->second).first;
        }
        BrowserEntry& entry = *known->second;
        ++entry.count;
        session->SetBrowserNumber(entry.number);
    }
    if (WriteLongBrowsers(file, map)) return true;
    ReportWorkFileFailure(file);
    return false;
}

} // namespace quarn
