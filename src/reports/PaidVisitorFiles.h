// The paid-visitor files of the pay-per-click analysis: "extref_usrs" (sessions that came through
// a paid external referrer), "keywords_usrs" (through a paid search click) and the referrer
// dictionary "referers_ppc", with their writers and field-by-field readers.
//
// "extref_usrs" / "keywords_usrs", one line per session, appended run after run:
//   session number \t address \t cookie \t spider mark \t IPv6 mark \t browser number \t
//   "{" visits joined by "," "}" "\n", a visit being "{" time \t page id \t text \t text \t "}".
//   extref_usrs: the referrer host and "none"; keywords_usrs: the referrer reduced to its search
//   words (ReduceToSearchWords) and the click id. Texts are escaped (WorkFileText.h).
// "referers_ppc", rewritten whole: number "," referrer text cut before its first '?' "\n", in
//   byte order of the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reports/PaidClickSession.h"

namespace quarn {

inline constexpr const char* kPaidReferrerUsersFileName = "extref_usrs";
inline constexpr const char* kPaidSearchUsersFileName = "keywords_usrs";
inline constexpr const char* kReferersPpcFileName = "referers_ppc";

// Value of the spider mark for a spider's session: the value the click-abuse engine's reader
// takes for a spider.
inline constexpr std::int16_t kSpiderMark = 1;

struct PaidVisitorRecord {
    std::int32_t sessionNumber = 0;
    std::string clientAddress;
    std::string visitorCookie; // empty when none
    std::int32_t browserNumber = -1;
    std::int16_t spiderMark = 0; // kSpiderMark or 0
    std::int16_t ipv6Mark = 0;   // 1 or 0
    std::vector<PaidVisit> visits;
};

// A search referrer as "keywords_usrs" holds it: its part before '?', then "?q=" and the value
// of the first search parameter found; unchanged without '?'.
std::string ReduceToSearchWords(std::string_view referrer);

// One written line (with its "\n").
std::string FormatPaidVisitorLine(const PaidVisitorRecord& record, bool search);

// Append one line per record to folder/"extref_usrs" (folder/"keywords_usrs"); nothing for an
// empty list. False when the file could not be written (a partial append is cut off again).
bool WritePaidReferrerUsers(const std::filesystem::path& folder,
                            const std::vector<PaidVisitorRecord>& records);
bool WritePaidSearchUsers(const std::filesystem::path& folder, const std::vector<PaidVisitorRecord>& records);
bool AppendPaidVisitorFile(const std::filesystem::path& file, const std::vector<PaidVisitorRecord>& records,
                           bool search);
// Appends lines of FormatPaidVisitorLine, given in pieces of whole lines; nothing for none.
bool AppendPaidVisitorLines(const std::filesystem::path& file, std::span<const std::string_view> pieces);

// Referrer dictionary: key (ReferrerDictionaryKey) -> number.
using ReferrerDictionary = std::map<std::string, std::int32_t>;
// The text a referrer is numbered and written under: cut before its first '?' (a text of one
// character whole). Writing and reading cut the same way, so a reload finds every referrer
// under its number.
std::string ReferrerDictionaryKey(std::string_view referrer);
// Rewrites folder/"referers_ppc"; on failure the former file stays. False when it failed.
bool WritePaidReferrerDictionary(const std::filesystem::path& folder, const ReferrerDictionary& map);
bool WriteReferrerDictionaryFile(const std::filesystem::path& file, const ReferrerDictionary& map);
// Reads the dictionary file (a missing file reads nothing; lines without a number before a ','
// are skipped; a text met twice keeps its first number). Texts are cut before '?' and to
// maxChars. Returns the number a new referrer gets: one past the largest number read, 0 when
// none was read.
std::int32_t LoadReferersPpc(const std::filesystem::path& file, ReferrerDictionary& map,
                             std::map<std::int32_t, std::string>* names = nullptr,
                             std::size_t maxChars = std::string::npos);

// One line of a paid-visitor file, field by field (texts unescaped).
struct PaidVisitorLine {
    std::int32_t sessionNumber = 0;
    bool marked = false; // the session number was written with a leading '*'
    std::string clientAddress;
    std::string visitorCookie;
    std::int16_t spiderMark = 0;
    std::int16_t ipv6Mark = 0;
    std::int32_t browserNumber = -1;
    std::int32_t stayTime = -1; // the seventh head field, when there is one
    struct Visit {
        std::int32_t time = 0;
        std::int32_t pageId = 0;
        std::string text;
        std::string second;
    };
    std::vector<Visit> visits;
};
// False for a line that does not have the layout above.
bool ParsePaidVisitorLine(std::string_view line, PaidVisitorLine& out);
// Every well-formed line of the file, in order; damaged lines are passed over.
std::vector<PaidVisitorLine> ReadPaidVisitorFile(const std::filesystem::path& file);

} // namespace quarn
