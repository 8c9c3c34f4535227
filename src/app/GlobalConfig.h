// What the global settings dialogs check and do, without windows: the page validators (session
// time-out, reusable addresses, spider addresses with their "::" repair, engine additions, query
// lists, advanced cookie parameters), the bulk spider merge and the save of every setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clickpath/ProposedSpiderRange.h"
#include "config/FileTypeEntry.h"
#include "config/ProjectSettingTables.h"
#include "config/ProjectSettings.h"
#include "config/SearchEngineDef.h"
#include "config/SpiderCollections.h"

namespace quarn {

class CDaoViewDoc;

// ---- setup variables ---------------------------------------------------------------------

// The session time-out edit: its leading digits as minutes (none: 0), in seconds. Empty when
// the seconds would not fit 32 bits (the caller shows kTimeOutTooLongMessage).
std::optional<int32_t> SessionTimeoutSeconds(std::string_view minutesText);
inline constexpr const char* kTimeOutTooLongMessage =
    "The session time-out is too long: please enter at most 35791394 minutes.";

// The reusable-address edit. Accepted: one or two patterns (space or "-" between them) of
// digit groups joined by ".", "*" only after a dot, at most three dots, the last group not
// empty. A digit after a pattern's third dot (a full address) is refused with the template
// message; anything else refused gets "<text> is not a valid IP format!".
bool CheckReusableAddress(std::string_view text, std::string& message);
inline constexpr const char* kReusableTemplateMessage =
    "The system can only process IP templates like NNN.NNN.* , NNN.NNN.NNN.*  or 2 of these separated by a "
    "space!";

// The change test of the two list editors.
bool AolRangesChanged(const std::vector<std::string>& page, const std::vector<std::string>& doc);
bool FileTypesChanged(const std::vector<FileTypeEntry>& rows, const std::vector<FileTypeEntry>& copy);
// The file-extension rows at opening: the classifier's PAGE set, then RESOURCE, then FILE.
std::vector<FileTypeEntry> CurrentFileTypeRows();

// ---- advanced cookie parameters ----------------------------------------------------------

// The four edits of the dialog and whether "__utma" is chosen; OK writes the cookie identity:
// the token fields win (mode 3 with "__utma", else 1), then the segment fields (mode 2), else
// mode 0 with the values kept.
struct CookieParamsInput {
    std::string delimiter;     // token delimiter
    std::string occurrence;    // the occurrence after which the id comes
    std::string segmentStart;  // letters after the cookie name
    std::string segmentLength; // digits of the segment
    bool utma = false;
};
void ApplyCookieParams(const CookieParamsInput& input, ProjectSettings& settings);

// ---- search engines ----------------------------------------------------------------------

// The keyword text of an addition: leading blanks skipped; a blank or "+" starts the second
// parameter afresh. "q= p=" gives q= and p=, "q= p= r=" q= and r=.
std::pair<std::string, std::string> SplitKeywordText(std::string_view text);
// The page's rows differ from the document's engines (count, or pattern, name, first keyword
// parameter, language or enabled flag at a position). The language filter alone is no change.
bool EnginesChanged(const std::vector<SearchEngineEntry>& rows, const std::vector<SearchEngineDef>& engines);
// A name of a country's own search engine: "google." but not "google.com" (any case).
bool IsCountryGoogle(std::string_view name);
// The row to ask about before adding name: the first whose name contains name, else the last
// whose name name contains (never one named exactly "google"), the latter only while the
// country question was not answered. -1: none.
int SimilarEngine(const std::vector<SearchEngineEntry>& rows, std::string_view name, bool googleAnswered);
// The cell texts of a row: status, keyword text ("a and b"), language ("NULL" shows empty).
const char* EngineStatusText(bool enabled);
std::string EngineKeywordText(const SearchEngineEntry& row);
std::string EngineLanguageText(const SearchEngineEntry& row);
std::vector<SearchEngineEntry> EngineRows(const std::vector<SearchEngineDef>& engines);

// ---- spiders -----------------------------------------------------------------------------

// One bound of a spider range: an IPv4 template whose groups are at most 255, or an IPv6
// template; a "::" is repaired once into wildcard groups (2001:db8::1 becomes
// 2001:db8:*:*:*:*:*:1), and address then holds the rewritten text. false with the message.
bool CheckSpiderAddress(std::string& address, std::string& message);
// The name and bounds as a new address definition (an empty last bound takes the first).
bool BuildSpiderDefinition(const std::string& name, std::string first, std::string last,
                           SpiderDefinition& out, std::string& message);
// The rows of the bulk addition (name, first and last address as edited) merged with the
// existing definitions: a plain IPv4 row overlapping an existing IPv4 definition (templates
// cover their whole range) takes the union, and the existing one is removed; a generated
// "robo..." name gives way to the existing one. A row of the same name without overlap is added
// as name + "2", the existing one kept. Template and IPv6 rows are added without comparison.
// false with the message of the first row that does not validate (nothing to save).
struct BulkSpiderRow {
    std::string name;
    std::string first;
    std::string last;
};
bool MergeBulkSpiders(const std::vector<BulkSpiderRow>& rows, const std::list<SpiderDefinition>& existing,
                      std::list<SpiderDefinition>& added, std::list<SpiderDefinition>& removed,
                      std::string& message);
inline constexpr const char* kSpiderNameMessage = "You must define the spider's name";
inline constexpr const char* kBulkSpidersDoneMessage = "Change done; those visitors will be considered as a "
                                                       "spiders the next time that you scan your log file(s)";

// ---- query lists -------------------------------------------------------------------------

inline constexpr const char* kAllPagesText = "All pages containing the query";
// The addition of the query-list dialog: page (lower-cased unless it is kAllPagesText, which
// stands for "*") and names (lower-cased, split at ","; the last one loses one trailing "=")
// replace or insert that page's entry. false with the message when no name was typed.
bool AddQueryNames(QueryExtensionList& list, std::string page, std::string names, std::string& message);
// A row's page text: kAllPagesText for "*".
std::string QueryPageText(const std::string& key);
std::string JoinQueryNames(const std::vector<std::string>& names);

// ---- other paid-click sources --------------------------------------------------------------

// ---- the save --------------------------------------------------------------------------------

// A settings file that cannot be written gets a message naming it (nothing is then saved).
bool SettingsFileWritable(const std::filesystem::path& file, std::string& message);

// What the dialog's pages hand to the save.
struct GlobalConfigValues {
    bool clickPath = false;
    int32_t wordSetMinimum = 0;
    std::string cookieName;
    std::string sessionCookieName;
    int queryPolicy = kDefaultQueryPolicy;
    int32_t timeZone = 0;
    std::string trackingFile;
    bool subDomain = false;
    bool unicode = false;
    int32_t timeOutSeconds = 1800;
    std::optional<std::vector<std::string>> aolRanges;     // set when the page's list changed
    std::optional<std::vector<FileTypeEntry>> fileTypes;   // set when the rows changed
    std::optional<std::vector<SearchEngineEntry>> engines; // set when the engines changed
    std::list<SpiderDefinition> newSpiders;
    std::list<SpiderDefinition> removedSpiders;
    std::vector<OtherPpcSource> ppcSources;
};

// Checks that conf.mdb and the project database can be written, then saves every setting in
// order, each save one transaction; the first failing save stops with its message. A changed
// character set erases the project's results only after every save succeeded (with its
// message). false: the dialog stays open.
bool SaveGlobalConfig(CDaoViewDoc& doc, const GlobalConfigValues& values);
inline constexpr const char* kCharsetChangedMessage =
    "The character set has been changed. Your previous reports in this project will be erased";

} // namespace quarn
