// The reports on what visitors requested: pages (report 6, with the inbound page history),
// downloaded files (report 7) and every requested item with its referrer pages (report 37),
// computed over a narrow view of the sessions so that each row can be checked on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reports/GlobalReports.h"
#include "reports/NotFoundReports.h"
#include "reports/ReportSessionView.h"
#include "scan/SessionRecords.h"

namespace quarn {

class ActionResult;

// What the item reports read of one session beside its common view.
struct ItemReportSession {
    const ReportSession* common = nullptr; // selection flags, goals, request list (hits)
    std::span<const SessionPageHit> pages; // the page list
    std::span<const std::string> searches; // the internal-search list
    const std::map<std::string, ResourceReferralStats>* resources = nullptr;
};

struct ItemReportInputs {
    const ReportRunInputs* run = nullptr;
    std::span<const ItemReportSession> sessions;
    PageTextLookup pageText;                      // the page table: an id it lacks gives no row
    PageTextLookup referrerPageText;              // referrer pages of report 37
    std::function<bool(std::string_view)> isFile; // the address has an extension of the FILE set
    bool arabic = false;                          // the project's Arabic character set (report 40)
    bool parallel = false; // a report may count a part of its work on a thread of its own
    int threads = 1;       // the threads a report may fill its rows on
};

// The session lists of the views, for the entries of root (views from ViewsOfEntries); they
// point into the sessions' own lists.
std::vector<ItemReportSession> ItemViewsOfEntries(EntryPage* root, std::span<const ReportSession> views);

using PageDurations = PageDurationTable;

// The average times and the exit share of a report-6 row from its summed counts ("SUMS_6"),
// for the merge of a cumulative project.
void DerivePagesCells(const ResultTable& table, std::vector<unsigned char>& row,
                      const std::vector<double>& counts, std::int64_t days);

// Report 6. durations: every session's timed page views (taken before any exclusion). inbound,
// when given, receives the included sessions' page requests by day and referrer key (the
// referrer id, bit 31 set for an outside referrer page).
// tallied: the page counts of TallyPages over the same inputs, when counted before.
struct PagesTally;
ReportOutput BuildPagesReport(const ResultTable& table, const GlobalReportsDefinition& d,
                              const ItemReportInputs& in, const PageDurations& durations,
                              PageHistory* inbound, std::shared_ptr<PagesTally> tallied = nullptr);
// Report 6's counts of the included sessions' page views. They read only the session views,
// their page lists and goals, which building the click trails leaves as they are: they can be
// counted beside the trails.
std::shared_ptr<PagesTally> TallyPages(const ResultTable& table, const GlobalReportsDefinition& d,
                                       const ItemReportInputs& in);

// Report 6's inbound history alone (what BuildPagesReport adds to inbound). It reads only the
// session views and their page lists, which building the click trails leaves as they are. A long
// history is counted in ranges of pages on up to `threads` threads.
void CountPagesInbound(const GlobalReportsDefinition& d, const ItemReportInputs& in, PageHistory& inbound,
                       int threads = 1);

// Report 7. beforeTexts, when given, is called after the requests are tallied and before the
// first text is looked up (the tally reads the sessions' hit lists and goals only).
ReportOutput BuildDownloadedFilesReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                        const ItemReportInputs& in,
                                        const std::function<void()>& beforeTexts = {});

// Report 37. beforeTexts, when given, is called after the requests are tallied and the rows laid
// out, before the first text is looked up (until then it reads the sessions' request lists and
// goals and the views' own values only). Its rows are made as they are written.
ReportOutput BuildRequestedItemsReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                       const ItemReportInputs& in,
                                       const std::function<void()>& beforeTexts = {});

// Whether one of the table's goal columns is cumulative.
bool HasCumulativeGoalColumn(const ResultTable& table);

// The AOL-proxy mark of each session by entry index (sized by the largest index).
std::vector<char> AolMarks(const ReportRunInputs& run);
// The click-path references of a row's sessions (entry indexes, ascending): their session
// numbers, -1 for a session filed under the AOL proxy visitor.
std::vector<std::int32_t> References(const std::vector<std::int32_t>& sessions, const ReportRunInputs& run,
                                     const std::vector<char>& aol);
// Goal cell of slot k: the rate, "   ?  " when it is undefined and there are conversions (0.00
// without), the denominator at byte 21.
void PutCountedGoalCell(unsigned char* cell, const ActionResult* goals, int k);

} // namespace quarn
