// What the session-based standard reports read of a scan's sessions, taken once per run, and
// what they give back: finished records of their result table, the click-path reference rows
// and the column totals. Keeping the computation apart from the stores lets a report be
// checked row by row and lets a failing report write nothing at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "goals/GlobalFilter.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultTables.h"
#include "scan/SessionRecords.h"
#include "store/DBInterface.h"
#include "store/PackedRecords.h"

namespace quarn {

class ActionResult;
class AuthUsersManager;
class CookieManager;
class EntryPage;
class GlobalReports;
class GlobalReportsDefinition;
class ZoneManager;

// One session as the reports see it. Every session of the scan has one for the whole report
// run, so it is kept small: flags in bits, texts as pointer and size apart (no padding), and
// of the identity texts only the one the reports show.
struct ReportSession {
    const EntryPage* entry = nullptr;       // goal clones; null: none
    std::span<const SessionHitRecord> hits; // in hit order
    double kiloBytes = 0.0;

  private:
    enum Text : std::uint8_t { kAddress, kIdentity, kSpiderName, kUserAgent, kTextCount };
    const char* textData_[kTextCount] = {};

  public:
    std::int32_t entryIndex = 0;
    std::int32_t firstHitTime = 0;
    std::int32_t lastHitTime = 0;
    std::int32_t hitCount = 0;
    std::int32_t netPages = 0;
    std::int32_t duration = -1;    // seconds; counted when above 0
    std::int32_t timedLength = -1; // -1: none

  private:
    std::uint32_t textSize_[kTextCount] = {};

  public:
    bool filteredOut : 1 = false; // the project's global filters leave it out
    bool spider : 1 = false;
    bool robot : 1 = false;     // robot by behaviour
    bool aol : 1 = false;       // filed under the AOL proxy visitor
    bool continues : 1 = false; // continues a session open at the end of the previous run
    bool returning : 1 = false;
    bool ipv6 : 1 = false;

    std::string_view ClientAddress() const { return TextOf(kAddress); }
    std::string_view SpiderName() const { return TextOf(kSpiderName); }
    std::string_view UserAgent() const { return TextOf(kUserAgent); }
    // The text that stands for the visitor: the tracking cookie, else the user name, else the
    // special cookie, else the client address; kind 0 to 3 by that order.
    std::string_view Identity() const { return identityKind_ == 3 ? ClientAddress() : TextOf(kIdentity); }
    std::uint8_t IdentityKind() const { return identityKind_; }

    // The texts are views: what they view outlives the session's view.
    void SetClientAddress(std::string_view text) { SetText(kAddress, text); }
    void SetSpiderName(std::string_view text) { SetText(kSpiderName, text); }
    void SetUserAgent(std::string_view text) { SetText(kUserAgent, text); }
    // Each sets the identity unless it is empty (or "-" for a user name) or one that comes
    // before it is set.
    void SetCookie(std::string_view text) { SetIdentity(0, text); }
    void SetUserName(std::string_view text) {
        if (text != "-") SetIdentity(1, text);
    }
    void SetSpecialCookie(std::string_view text) { SetIdentity(2, text); }

  private:
    std::uint8_t identityKind_ = 3;
    std::string_view TextOf(Text t) const { return {textData_[t], textSize_[t]}; }
    void SetText(Text t, std::string_view text) {
        textData_[t] = text.data();
        textSize_[t] = static_cast<std::uint32_t>(text.size());
    }
    void SetIdentity(std::uint8_t kind, std::string_view text) {
        if (text.empty() || kind > identityKind_) return;
        identityKind_ = kind;
        SetText(kIdentity, text);
    }
};

// The run values every report reads.
struct ReportRunInputs {
    std::span<const ReportSession> sessions;
    std::int32_t firstRecordTime = 0;
    std::int32_t lastRecordTime = -1; // -1: the scan read no record
    double aolRatio = 0.0;
    std::int32_t* aolEstimate = nullptr; // the run's one estimate (0 until set); null: a local one
    std::int32_t sessionNumberBase = -1;
    const CookieManager* cookies = nullptr;
    const AuthUsersManager* users = nullptr;

    std::int32_t SessionNumber(std::int32_t entryIndex) const { return entryIndex + sessionNumberBase + 1; }
};

// The run values of a report run over the given session views.
ReportRunInputs RunInputsOf(GlobalReports& run, std::span<const ReportSession> sessions);

// One report's result, complete before anything is written.
struct ReportOutput {
    std::vector<std::vector<unsigned char>> rows;
    // Rows kept packed (store/PackedRecords.h), for reports of very many rows whose wide text
    // cells are mostly empty; written after `rows`.
    PackedRecords packedRows;
    // More rows, made only as they are written (after the packed ones): fill makes rows first ..
    // first + n - 1 whole at dst, stride bytes apart, from what the report keeps for them,
    // which is smaller than the rows themselves (DBInterface::insertRecordRuns).
    std::size_t madeRowCount = 0;
    DBInterface::RecordRunFill madeRows;
    RefRows references;
    // More reference rows, laid out as the block holds them (row, count, that many session
    // numbers) and written after those of `references`: a report of very many rows keeps them
    // so instead of a map node and a vector each.
    std::vector<std::int32_t> referenceEntries;
    bool hasReferenceBlock = false; // a block is written (also when it holds no row)
    bool writeTotals = false;       // a TABLES_TOTAL row is written (also without totals)
    std::vector<TableTotal> totals;
    std::int32_t indexField = -1; // a field to index the table on after the rows, -1 none
    std::string failure;          // not empty: the report cannot be served; nothing is written
    // The counts behind the derived cells, by row number ("SUMS_<id>", reports/ResultTables.h).
    std::map<std::int32_t, std::vector<double>> sums;
};

// The views of every session of a scan, in entry order. filters: the project's global filters
// (null or empty: none), tested once per session.
struct SessionViews {
    std::vector<ReportSession> sessions;
    bool w3cLog = false; // some session came from an extended W3C log
};
SessionViews ViewsOfEntries(EntryPage* root, const GlobalFilterList* filters, const ZoneManager* zones);

// The exclusions of a definition after the global filters.
bool ExcludedByDefinition(const ReportSession& s, const GlobalReportsDefinition& d);

// The factor of the visits seen beside those behind the AOL proxy: 1 / (1 - ratio) when that
// divisor is at least 0.0001, else 1.
double AolScale(double aolRatio);

// Adds the session's goals to the row's counts (nothing for a session without an entry): per
// goal column the first clone of its goal, or with everyMatch every clone of it.
void CountSessionGoals(ActionResult& row, const ReportSession& s, const std::vector<std::int32_t>& goalIds,
                       bool everyMatch = false);
// A goal-count object for the table's goal columns, attached to the run's managers.
ActionResult NewGoalCounts(const ResultTable& table, const ReportRunInputs& in);

// The entries of a row map by a count, largest first; equal counts in reverse key order.
template <typename Map, typename CountOf>
std::vector<const typename Map::value_type*> RowsByCountDescending(const Map& rows, CountOf count) {
    std::multimap<std::int64_t, const typename Map::value_type*> order;
    for (const auto& entry : rows)
        order.emplace(static_cast<std::int64_t>(count(entry.second)), &entry);
    std::vector<const typename Map::value_type*> out;
    out.reserve(order.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        out.push_back(it->second);
    return out;
}

// Text cell: at most width - 1 bytes.
void PutTextCell(unsigned char* cell, int width, std::string_view text);
// "%ld:%2.2ld" of the average duration (minutes, seconds), "    -" without timed visits.
void PutAverageTimeCell(unsigned char* cell, int width, std::int64_t timeSum, std::int64_t timedVisits);
// "%3.2f" of returning / divisor x 100 (0 when returning is 0), the divisor at byte 7.
void PutReturningCell(unsigned char* cell, double returning, double divisor);

// Writes the output: the records in one call, the reference block and the totals row. The
// failure text, when set, is shown and nothing is written. False when the store refused.
bool WriteReportOutput(DBInterface& store, const StorePath& path, const ResultTable& table,
                       std::int32_t reportId, const ReportOutput& out, const std::filesystem::path& refsFile);

} // namespace quarn
