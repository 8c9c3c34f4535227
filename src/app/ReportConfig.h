// The rules of the per-report configuration ("Defining Configuration"): the edits of a report's
// column list, the limits and names its pages accept, the network-content filter text, the erase
// of a cumulative project's results and the save that writes everything back.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionDef.h"
#include "goals/FilterPersistence.h"

namespace quarn {

class CDaoViewDoc;

using ColumnList = std::list<FieldReportsDefinition>;

// Column kinds the configuration treats apart.
inline constexpr int kPercentKind = -1;
inline constexpr int kSubGroupPageKind = 2;     // "Targeted Page"
inline constexpr int kSubGroupReferrerKind = 5; // "Extern. Referrer URL"
inline constexpr int kAvgPagesPerVisitorKind = 32;
inline constexpr int kTrailingHiddenKind = 74; // never listed; kept last
inline constexpr int kHiddenKind = 90;         // never listed
inline constexpr int kReturningVisitorKind = 100;
inline constexpr int kSessionTimeKind = 116;
inline constexpr int kCostKind = 136;
inline constexpr int kGoalBit = 0x2000;
inline constexpr int kMultiSessionGoalBit = 0x4000;
inline constexpr int kMaxGoalColumns = 10;
inline constexpr std::size_t kNetworkTokenWidth = 60; // local_filter39.token

// The one-time explanations; they last for the whole run of the program.
struct ReportConfigFlags {
    bool sharedSpiderExplained = false;
    bool sessionTimeExplained = false;
};
ReportConfigFlags& TheReportConfigFlags();

bool HasSubGroup(const GlobalReportsDefinition& definition);
bool IsPercentColumn(const FieldReportsDefinition& column);
bool IsGoalColumn(const FieldReportsDefinition& column);
// Kinds 74 and 90 are never listed.
bool IsListedColumn(const FieldReportsDefinition& column);

// A caption without its line-break marker; the marker between two words becomes a space.
std::string PlainCaption(std::string caption);
// A caption as the lists show it.
std::string ShownCaption(const FieldReportsDefinition& column);
// The rows of the column list: "1-Page", "2-Number of Times", ... (hidden kinds left out).
std::vector<std::string> ColumnListRows(const ColumnList& columns);

// Save refuses fewer columns than 4 with a sub group and 2 without ("...at least 3/2...").
// False after the message.
bool CheckMinimumColumns(std::size_t count, bool subGroup);

// Whether the edited list must be saved; layoutChanged tells whether the stored table changes
// (the kinds other than the percentages differ).
bool ColumnsChanged(const std::vector<FieldReportsDefinition>& original, const ColumnList& edited,
                    bool& layoutChanged);

// The kind-74 column goes last.
void MoveTrailingHiddenLast(ColumnList& columns);

// What an inserted column warns about.
struct InsertContext {
    bool subGroup = false;
    bool cookieNameMissing = false;   // the global configuration has no cookie name
    const GoalState* goals = nullptr; // for the first-visit period of multi-session goals
};
// Inserts chosen after listed row `row` (0 the first listed column) unless one of the rules
// refuses it (message shown). True when inserted.
bool InsertChosenColumn(ColumnList& columns, int row, FieldReportsDefinition chosen,
                        const InsertContext& context);
// Deletes listed row `row` and a "%" right after it; false after the refusal message.
bool DeleteListedColumn(ColumnList& columns, int row, bool subGroup);

// The entries of the "Sorted By:" combo: every column but the percentages and the hidden
// kinds, each with its place in the list.
struct SortChoices {
    std::vector<std::string> captions;
    std::vector<int> columns; // index into the column list, per entry
    int selected = 0;         // -1 when empty
};
// selected: the entry of sortKind, else the first (whose kind becomes sortKind).
SortChoices MakeSortChoices(const ColumnList& columns, std::int32_t& sortKind);
// The kind of the column at 1-based entry position of the combo; 0 when out of range.
std::int32_t SortKindAt(const ColumnList& columns, std::int32_t position);

// "All" is -1; any other text its leading decimal number, 0 when none.
std::int32_t ParseRowLimit(std::string_view text);
// The screen maximum accepts "All" or a text that starts with a digit.
bool IsRowLimitText(std::string_view text);
// The sub-group limit accepts "All" or digits only; false (old value kept) after its message.
bool ParseSubGroupLimit(std::string_view text, std::int32_t& value);
std::string RowLimitText(std::int32_t limit);

// False, after the message, when one of the first maxLength characters lies above 255.
bool IsWesternText(std::u16string_view text, std::size_t maxLength);
// An output file name is a plain name: not empty, no separator, no "..". False after the message.
bool CheckOutputFileName(std::string_view name);

// "Include when Page Field contains the substring gclid", appended to out.
void DescribeNetworkFilter(const NetworkContentFilter& filter, std::string& out);
// One row of the local-filter list: caption, operand and target ("%20.20s%17.17s %s").
std::string FilterRowText(std::string_view caption, std::string_view operand, std::string_view target);

// Whether a cumulative project holds results: a month-stores folder with content, or the
// yearly store shown.
bool HasAccumulatedResults(const CDaoViewDoc& document);
// The erase of a cumulative project's results, only inside the project folder and never
// through a link. Returns the names that could not be deleted.
std::vector<std::string> EraseMonthlyResults(CDaoViewDoc& document);
std::vector<std::string> EraseYearlyResults(CDaoViewDoc& document);

// What the dialog hands its save.
struct ReportConfigEdits {
    GlobalReportsDefinition definition; // both pages' fields; columns as the page started
    ColumnList columns;                 // the edited column list
    std::string pageTitle;              // title of definition.HTMLFile
    bool subGroupChanged = false;
    bool maxRowsChanged = false;
    bool filterChanged = false;  // report 39
    NetworkContentFilter filter; // with its defined flag
};

enum class ReportConfigSave { Refused, Declined, Saved };

// Validates, then writes the definition, the filter of report 39, the column layout (the
// result table rebuilt behind the progress dialog, or a cumulative project's results erased
// after asking), the field descriptions and the page titles. Refused and Declined leave the
// document, the databases and the store as they were.
ReportConfigSave SaveReportConfiguration(CDaoViewDoc& document, ReportConfigEdits edits);

// The current report's rows of the report-filter map ("r_<id>").
std::vector<ReportFilterDef> CurrentReportFilters(const CDaoViewDoc& document);
// False, after "No Report Selected", when the current report cannot be configured.
bool CanConfigureCurrentReport(const CDaoViewDoc& document);

// The document's goals reloaded from the project database; the network-content filter saved.
void ReloadProjectGoals(CDaoViewDoc& document);
void SaveNetworkContentFilter(CDaoViewDoc& document, const NetworkContentFilter& filter);

} // namespace quarn
