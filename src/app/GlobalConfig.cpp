#include "app/GlobalConfig.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/CDaoViewDoc.h"
#include "config/AddressTemplates.h"
#include "config/ProgramSettings.h"
#include "platform/Messages.h"
#include "platform/SettingsDatabase.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"
#include "util/SiteContext.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal digits as a number (none: 0); saturates instead of overflowing.
long long LeadingNumber(std::string_view text) {
    long long n = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        n = n * 10 + (c - '0');
        if (n > LLONG_MAX / 20) break;
    }
    return n;
}

std::string Lower(std::string text) {
    MakeLower(text);
    return text;
}

bool StartsWithRobo(const std::string& name) { return name.size() >= 4 && name.compare(0, 4, "robo") == 0; }

// The groups of an IPv4 template up to its first "*", each at most 255.
bool Ipv4GroupsInRange(std::string_view text) {
    int group = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '*') break;
        if (c == '.') {
            group = 0;
            digits = 0;
            continue;
        }
        group = group * 10 + (c - '0');
        if (++digits > 3 || group > 255) return false;
    }
    return true;
}

bool AcceptedAddress(std::string_view text) {
    int32_t value = 0;
    if (ParseIpv4Template(text, value)) return Ipv4GroupsInRange(text);
    return ParseIpv6Template(text, nullptr, false, false);
}

std::string AddressMessage(const std::string& address) {
    // The address is quoted whole: the message has no fixed buffer to overflow.
    return address + " is not a valid IP address. Example, for IPV4 you can use something like 122.13.* or a "
                     "full IP. For IPV6 "
                     "an example would be 2001:1a07:109c:*:*:fb00:*";
}

// The IPv4 range a template covers: a "*" group and every group after it, or a group the text
// does not reach, is 0 to 255. false for anything but digits, dots and a final "*".
bool Ipv4TemplateRange(std::string_view text, uint32_t& low, uint32_t& high) {
    if (text.empty() || text.find(':') != std::string_view::npos) return false;
    int32_t ignored = 0;
    if (!ParseIpv4Template(text, ignored) || !Ipv4GroupsInRange(text)) return false;
    low = 0;
    high = 0;
    int g = 0;
    size_t i = 0;
    while (g < 4 && i < text.size() && text[i] != '*') {
        uint32_t n = 0;
        while (i < text.size() && IsDigit(text[i]))
            n = n * 10 + static_cast<uint32_t>(text[i++] - '0');
        low |= n << (8 * (3 - g));
        high |= n << (8 * (3 - g));
        ++g;
        if (i < text.size() && text[i] == '.') ++i;
    }
    for (; g < 4; ++g)
        high |= 0xFFu << (8 * (3 - g));
    return true;
}

// A plain dotted quad, as the scan reads a client address (no IPv6, no template).
bool PlainIpv4(const std::string& text, uint32_t& value) {
    if (text.find(':') != std::string::npos || text.find('*') != std::string::npos) return false;
    bool ok = false;
    std::string ipv6;
    value = ParseIpAddress(text, ok, ipv6);
    return ok && ipv6.empty() && Ipv4GroupsInRange(text);
}

std::string Dotted(uint32_t value) {
    std::string out;
    FormatIpAddress(out, value, 0, nullptr);
    return out;
}

} // namespace

// ---- setup variables ---------------------------------------------------------------------

std::optional<int32_t> SessionTimeoutSeconds(std::string_view minutesText) {
    const long long minutes = LeadingNumber(minutesText);
    if (minutes > INT32_MAX / 60) return std::nullopt;
    return static_cast<int32_t>(minutes * 60);
}

bool CheckReusableAddress(std::string_view text, std::string& message) {
    const std::string refused = std::string(text) + " is not a valid IP format!";
    std::string group;
    int dots = 0;
    char previous = 0;
    for (char c : text) {
        if (c == ' ' || c == '-') {
            group.clear();
            dots = 0;
        } else if (c == '.') {
            group.clear();
            ++dots;
            previous = '.';
        } else if (c == '*') {
            if (previous != '.') {
                message = refused;
                return false;
            }
            group += c;
            previous = c;
        } else if (IsDigit(c)) {
            if (dots >= 3) {
                message = kReusableTemplateMessage;
                return false;
            }
            group += c;
            previous = c;
        } else {
            message = refused;
            return false;
        }
    }
    if (group.empty() || dots > 3) {
        message = refused;
        return false;
    }
    return true;
}

bool AolRangesChanged(const std::vector<std::string>& page, const std::vector<std::string>& doc) {
    return page != doc;
}

bool FileTypesChanged(const std::vector<FileTypeEntry>& rows, const std::vector<FileTypeEntry>& copy) {
    if (rows.size() != copy.size()) return true;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind != copy[i].kind || rows[i].extension != copy[i].extension) return true;
    return false;
}

std::vector<FileTypeEntry> CurrentFileTypeRows() {
    const FileTypeClassifier& c = TheFileTypeClassifier();
    std::vector<FileTypeEntry> rows;
    for (const auto& [kind, set] :
         {std::pair<const char*, const FileTypeClassifier::ExtensionSet*>{"PAGE", &c.PageExtensions()},
          {"RESOURCE", &c.ResourceExtensions()},
          {"FILE", &c.FileExtensions()}})
        for (const std::string& ext : *set)
            rows.push_back({kind, ext});
    return rows;
}

// ---- advanced cookie parameters ----------------------------------------------------------

void ApplyCookieParams(const CookieParamsInput& input, ProjectSettings& settings) {
    if (!input.occurrence.empty()) {
        settings.specCookMode = input.utma ? 3 : 1;
        settings.specCookField2 =
            static_cast<int>(std::min<long long>(LeadingNumber(input.occurrence), INT32_MAX));
        settings.specCookField1 = input.delimiter;
    } else if (!input.segmentStart.empty()) {
        settings.specCookMode = 2;
        settings.specCookField1 = input.segmentStart;
        settings.specCookField2 =
            static_cast<int>(std::min<long long>(LeadingNumber(input.segmentLength), INT32_MAX));
    } else {
        settings.specCookMode = 0;
    }
}

// ---- search engines ----------------------------------------------------------------------

std::pair<std::string, std::string> SplitKeywordText(std::string_view text) {
    std::pair<std::string, std::string> out;
    bool started = false;
    bool second = false;
    for (char c : text) {
        if (!started && c == ' ') continue;
        started = true;
        if (c == ' ' || c == '+') {
            second = true;
            out.second.clear();
        } else {
            (second ? out.second : out.first) += c;
        }
    }
    return out;
}

bool EnginesChanged(const std::vector<SearchEngineEntry>& rows, const std::vector<SearchEngineDef>& engines) {
    if (rows.size() != engines.size()) return true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SearchEngineEntry& r = rows[i];
        const SearchEngineDef& e = engines[i];
        if (r.pattern != e.pattern || r.name != e.name || r.param1 != e.param1 || r.language != e.language ||
            r.enabled != e.enabled)
            return true;
    }
    return false;
}

bool IsCountryGoogle(std::string_view name) {
    const std::string lower = Lower(std::string(name));
    return lower.find("google.") != std::string::npos && lower.find("google.com") == std::string::npos;
}

int SimilarEngine(const std::vector<SearchEngineEntry>& rows, std::string_view name, bool googleAnswered) {
    int similar = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& existing = rows[i].name;
        if (existing.find(name) != std::string::npos) return static_cast<int>(i);
        if (name.find(existing) != std::string_view::npos && existing != "google")
            similar = static_cast<int>(i);
    }
    return googleAnswered ? -1 : similar;
}

const char* EngineStatusText(bool enabled) { return enabled ? "Enabled" : "Disabled"; }

std::string EngineKeywordText(const SearchEngineEntry& row) {
    return row.param2.empty() ? row.param1 : row.param1 + " and " + row.param2;
}

std::string EngineLanguageText(const SearchEngineEntry& row) {
    return row.language == "NULL" ? "" : row.language;
}

std::vector<SearchEngineEntry> EngineRows(const std::vector<SearchEngineDef>& engines) {
    std::vector<SearchEngineEntry> rows;
    for (const SearchEngineDef& e : engines)
        rows.push_back(
            {e.pattern, e.name, e.param1, e.param2, e.param3, e.param4, e.language, e.enabled, true});
    return rows;
}

// ---- spiders -----------------------------------------------------------------------------

bool CheckSpiderAddress(std::string& address, std::string& message) {
    if (AcceptedAddress(address)) return true;
    int groups = 1;
    for (size_t i = 0; i < address.size(); ++i) {
        if (address[i] == ':' || address[i] == '.') ++groups;
        if (address[i] == ':' && i > 0 && address[i - 1] == ':') --groups;
    }
    if (groups >= 8) {
        message = AddressMessage(address);
        return false;
    }
    std::string rewritten;
    bool repaired = false;
    for (size_t i = 0; i < address.size(); ++i) {
        const bool doubled = address[i] == ':' && i > 0 && address[i - 1] == ':';
        if (!doubled) {
            rewritten += address[i];
        } else if (!repaired) {
            for (int k = 0; k < 8 - groups; ++k)
                rewritten += "*:";
            repaired = true;
        }
    }
    if (!ParseIpv6Template(rewritten, nullptr, false, false)) {
        message = AddressMessage(rewritten);
        return false;
    }
    address = rewritten;
    return true;
}

bool BuildSpiderDefinition(const std::string& name, std::string first, std::string last,
                           SpiderDefinition& out, std::string& message) {
    if (name.empty()) {
        message = kSpiderNameMessage;
        return false;
    }
    if (!first.empty() && !CheckSpiderAddress(first, message)) return false;
    if (last.empty())
        last = first;
    else if (!CheckSpiderAddress(last, message))
        return false;
    out = SpiderDefinition{name, "", first + " - " + last, 1, first, last};
    return true;
}

bool MergeBulkSpiders(const std::vector<BulkSpiderRow>& rows, const std::list<SpiderDefinition>& existing,
                      std::list<SpiderDefinition>& added, std::list<SpiderDefinition>& removed,
                      std::string& message) {
    std::list<SpiderDefinition> additions, removals;
    for (const BulkSpiderRow& input : rows) {
        BulkSpiderRow row = input;
        uint32_t rowLow = 0, rowHigh = 0;
        if (PlainIpv4(row.first, rowLow) && PlainIpv4(row.last, rowHigh)) {
            if (rowLow > rowHigh) std::swap(rowLow, rowHigh);
            for (const SpiderDefinition& d : existing) {
                uint32_t low = 0, high = 0, ignored = 0;
                const bool hasRange = !d.ip1.empty() && Ipv4TemplateRange(d.ip1, low, ignored) &&
                                      Ipv4TemplateRange(d.ip2.empty() ? d.ip1 : d.ip2, ignored, high);
                const bool overlap = hasRange && high >= rowLow && low <= rowHigh;
                if (!overlap) {
                    if (d.name == row.name) {
                        // Another range of the same name: both are kept, under two names.
                        row.name += "2";
                        break;
                    }
                    continue;
                }
                if (d.name != row.name && StartsWithRobo(row.name) && !StartsWithRobo(d.name))
                    row.name = d.name;
                const uint32_t mergedLow = std::min(low, rowLow);
                const uint32_t mergedHigh = std::max(high, rowHigh);
                if (mergedLow != rowLow) row.first = Dotted(mergedLow);
                if (mergedHigh != rowHigh) row.last = Dotted(mergedHigh);
                removals.push_back(d);
                break;
            }
        }
        SpiderDefinition def;
        if (!BuildSpiderDefinition(row.name, row.first, row.last, def, message)) return false;
        additions.push_back(std::move(def));
    }
    added = std::move(additions);
    removed = std::move(removals);
    return true;
}

// ---- query lists -------------------------------------------------------------------------

bool AddQueryNames(QueryExtensionList& list, std::string page, std::string names, std::string& message) {
    if (page != kAllPagesText) MakeLower(page);
    MakeLower(names);
    if (names.empty()) {
        message = "You must enter at least one query!";
        return false;
    }
    std::vector<std::string> split = SplitQueryNames(names);
    if (!split.empty() && !split.back().empty() && split.back().back() == '=') split.back().pop_back();
    if (page == kAllPagesText) page = "*";
    list[page] = std::move(split);
    return true;
}

std::string QueryPageText(const std::string& key) { return key == "*" ? kAllPagesText : key; }

std::string JoinQueryNames(const std::vector<std::string>& names) {
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) joined += ',';
        joined += names[i];
    }
    return joined;
}

// ---- the save --------------------------------------------------------------------------------

bool SettingsFileWritable(const std::filesystem::path& file, std::string& message) {
    bool writable = false;
    try {
        SettingsDatabase db;
        db.Open(file);
        // SQLite decides a file is read-only once it has read its schema.
        DbRecordset rs(db, "SELECT count(*) FROM sqlite_master");
        writable = db.CanUpdate();
    } catch (const DbException&) {
        writable = false;
    }
    if (!writable) message = "The settings file " + file.string() + " cannot be written: nothing was saved.";
    return writable;
}

namespace {

bool Step(bool ok, const char* what) {
    if (!ok)
        ShowMessage(std::string("The ") + what +
                    " could not be saved; the settings after it were not saved either.");
    return ok;
}

} // namespace

bool SaveGlobalConfig(CDaoViewDoc& doc, const GlobalConfigValues& v) {
    std::string message;
    for (const std::filesystem::path& file : {doc.ConfPath(), doc.projectDatabasePath}) {
        if (!SettingsFileWritable(file, message)) {
            ShowMessage(message);
            return false;
        }
    }
    if (!Step(doc.SaveClickPathMode(v.clickPath), "click-path choice")) return false;
    doc.Settings().nbCommonWords = v.wordSetMinimum;
    doc.project.general.cookieName = v.cookieName;
    doc.project.general.sessionCookieName = v.sessionCookieName;
    if (!Step(doc.SaveDiscardQueries(v.queryPolicy), "query policy")) return false;
    if (!Step(doc.SaveTimeZone(v.timeZone), "time zone")) return false;
    if (!Step(doc.SaveTrackingFile(v.trackingFile), "tracking file")) return false;
    if (!Step(doc.SaveSubDomain(v.subDomain), "sub-domain choice")) return false;
    const bool wasUnicode = doc.project.general.unicode;
    doc.SetUnicodeCharset(v.unicode ? 1 : 0);
    doc.Settings().visitTimeOut = v.timeOutSeconds;
    if (!Step(doc.SaveGeneralParameters(), "general parameters")) {
        doc.SetUnicodeCharset(wasUnicode ? 1 : 0);
        return false;
    }
    if (v.engines) {
        doc.ResetSearchEngineCounters();
        if (!Step(doc.SetSearchEngines(*v.engines), "search engines")) return false;
    }
    if (v.aolRanges) {
        doc.SetAOLRangeList(*v.aolRanges);
        if (!Step(doc.SaveAOLRange(), "reusable addresses")) return false;
    }
    if (v.fileTypes) {
        if (!Step(doc.SaveFileTypes(*v.fileTypes), "file extensions")) return false;
        FileTypeClassifier& classifier = TheFileTypeClassifier();
        classifier.Clear();
        for (const FileTypeEntry& row : *v.fileTypes)
            classifier.AddFileType(row.extension, row.kind);
    }
    if (!Step(doc.SaveSpiderNames(v.newSpiders, v.removedSpiders), "spiders")) return false;
    if (!Step(doc.SaveOtherPPCSources(v.ppcSources), "other pay-per-click sources")) return false;
    if (wasUnicode != v.unicode) {
        ShowMessage(kCharsetChangedMessage, MsgIcon::Information);
        doc.ResetProjectData();
    }
    return true;
}

} // namespace quarn
