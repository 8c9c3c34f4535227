#include "reports/BrowserNumbering.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "reports/AheadTasks.h"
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

namespace {

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
// The entry of each key met: many sessions share few browser texts, so each text is looked up
// in the ordered map (and copied) once.
class EntryOfKey {
  public:
    EntryOfKey(BrowserMap& map, std::int32_t next) : map_(map), next_(next) {}
    // The key's entry; a key met for the first time takes the next number.
    BrowserEntry& Of(std::string_view key) {
        auto known = entries_.find(key);
        if (known == entries_.end()) {
            auto [it, added] = map_.try_emplace(std::string(key));
            if (added) it->second.number = next_++;
            known = entries_.emplace(it->first, &it->second).first;
        }
        return *known->second;
    }

  private:
    BrowserMap& map_;
    std::int32_t next_;
    std::unordered_map<std::string, BrowserEntry*, KeyHash, std::equal_to<>> entries_;
};

// One stretch of the sessions: the keys in the order first met, and each session's key among
// them (-1: not counted).
struct KeyStretch {
    std::unique_ptr<PaidClickSessions> reader;
    std::vector<std::string_view> keys;
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> keyOfSession;
    std::vector<std::int32_t> numbers; // by key, once numbered
};

} // namespace

bool NumberSessionsByKey(PaidClickSessions& sessions, bool hasGlobalFilters,
                         const std::filesystem::path& file, int threads,
                         const WorkFileReplaceBeside& replaceBeside) {
    BrowserMap map;
    EntryOfKey entries(map, LoadLongBrowsers(file, map) + 1);
    const std::int32_t last = sessions.LastIndex();
    const auto count = static_cast<std::size_t>(last + 1);
    // Without global filters (whose test may not be shared between threads) the sessions are
    // read in stretches beside one another, and only their few keys are numbered in order.
    std::vector<KeyStretch> stretches;
    if (!hasGlobalFilters && threads >= 2 && count >= 4096) {
        stretches.resize(static_cast<std::size_t>(threads));
        for (std::size_t k = 1; k < stretches.size(); ++k)
            if (!(stretches[k].reader = sessions.Reader())) stretches.resize(1);
    }
    if (stretches.size() < 2) {
        for (std::int32_t i = 0; i <= last; ++i) {
            PaidClickSession* session = sessions.At(i);
            if (!session) continue;
            if (hasGlobalFilters && session->ExcludedByFilters()) continue;
            if (session->IsSpider()) continue;
            BrowserEntry& entry = entries.Of(session->BrowserText().substr(0, kBrowserKeyChars));
            ++entry.count;
            session->SetBrowserNumber(entry.number);
        }
    } else {
        const std::vector<std::size_t> ends =
            StretchEnds(std::vector<std::size_t>(count, 1), static_cast<int>(stretches.size()));
        stretches.resize(ends.size());
        const auto readerOf = [&](std::size_t k) -> PaidClickSessions& {
            return k == 0 ? sessions : *stretches[k].reader;
        };
        RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
            KeyStretch& part = stretches[k];
            PaidClickSessions& reader = readerOf(k);
            std::unordered_map<std::string_view, std::int32_t> known;
            part.keyOfSession.assign(end - begin, -1);
            for (std::size_t i = begin; i < end; ++i) {
                PaidClickSession* session = reader.At(static_cast<std::int32_t>(i));
                if (!session || session->IsSpider()) continue;
                const std::string_view key = session->BrowserText().substr(0, kBrowserKeyChars);
                auto [it, added] = known.try_emplace(key, static_cast<std::int32_t>(part.keys.size()));
                if (added) {
                    part.keys.push_back(key);
                    part.counts.push_back(0);
                }
                ++part.counts[static_cast<std::size_t>(it->second)];
                part.keyOfSession[i - begin] = it->second;
            }
        });
        for (KeyStretch& part : stretches) {
            part.numbers.reserve(part.keys.size());
            for (std::size_t key = 0; key < part.keys.size(); ++key) {
                BrowserEntry& entry = entries.Of(part.keys[key]);
                entry.count += part.counts[key];
                part.numbers.push_back(entry.number);
            }
        }
        RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
            const KeyStretch& part = stretches[k];
            PaidClickSessions& reader = readerOf(k);
            for (std::size_t i = begin; i < end; ++i) {
                const std::int32_t key = part.keyOfSession[i - begin];
                if (key < 0) continue;
                if (PaidClickSession* session = reader.At(static_cast<std::int32_t>(i)))
                    session->SetBrowserNumber(part.numbers[static_cast<std::size_t>(key)]);
            }
        });
    }
    if (replaceBeside) {
        auto kept = std::make_shared<BrowserMap>(std::move(map));
        replaceBeside([kept, file] { return WriteLongBrowsers(file, *kept); },
                      [file] { ReportWorkFileFailure(file); });
        return true;
    }
    if (WriteLongBrowsers(file, map)) return true;
    ReportWorkFileFailure(file);
    return false;
}

} // namespace quarn
