// What the user can do with the rows of the report list, as plain tables: the right-click menu
// of each shown report, the command each menu item runs, the function keys by the report
// selected in the tree, and the handlers that the windows of the row actions install.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarn {

// Menu command ids (the ids the key-help and help texts refer to).
enum RowCommandId : int {
    kCmdNone = 0,
    kCmdCopyRows = 32783,
    kCmdCopyAllRows = 32814,
    kCmdFetchDns = 32818,
    kCmdDisplayClickPath = 32825,
    kCmdFetchClickPath = 32827,
    kCmdReferrerHistory = 32829,
    kCmdSearchPositionFirst = 32830, // the .com site
    kCmdSearchPositionLast = 32840,  // .de 32836, .es 32837, .it 32838, .co.uk 32839, .com.br 32840
    kCmdHistoricalChart = 32841,
    kCmdTogglePaid = 32856,
    kCmdDisplayPages = 32863,
};

struct RowMenuItem {
    int command = kCmdNone; // 0 for a submenu
    std::string text;
    std::vector<RowMenuItem> submenu;
};

struct RowMenu {
    int id = 146;
    std::vector<RowMenuItem> items;
};

// The menu of a shown report (146 for reports without one of their own).
int RowMenuIdFor(std::int32_t shownReport);
// The items of a menu id; the copy menu for an unknown id.
const RowMenu& RowMenuById(int id);

// What a chosen command or a link click starts.
enum class RowAction {
    None,
    CopySelected,
    CopyAll,
    HistoricalChart,
    ReferrerHistory,
    SearchPosition,
    TogglePaid,
    VisitorList,      // the sessions of the row (mode 1 addresses, 2 cookies)
    SessionClickPath, // report 36: one session's click path, or its raw log line
    DisplayPages,
    FetchDns,
    DetailList,
    DistributionChart,
};

struct RowActionChoice {
    RowAction action = RowAction::None;
    int mode = 0;    // VisitorList
    int command = 0; // SearchPosition: the site's command id
    bool operator==(const RowActionChoice&) const = default;
};

// The visitor-list mode of a shown report: 2 for reports keyed by cookie, 1 otherwise.
int VisitorListModeFor(std::int32_t shownReport);
// The action of a menu command on the shown report (command 0: the menu was dismissed).
RowActionChoice ActionForMenuCommand(std::int32_t shownReport, int command);
// A left click on a link cell: report 38 opens its visitor list, a row with a detail its
// detail list, any other its column's distribution chart.
RowActionChoice ActionForLinkClick(std::int32_t shownReport, bool rowHasDetail);

// What the function keys read of the document and the list.
struct RowKeyState {
    std::int32_t currentReport = -1; // the report selected in the tree
    int cumulativeMode = 0;
    bool goalValueFlag = false;
    bool pageColumnFlag = false;
    bool keywordUsersFile = false; // "keywords_usrs" exists
    bool hasPaidReferrers = false;
};

enum class KeyAction {
    None,
    ChooseMonth,            // F2
    CycleMailFilter,        // F3
    EditPriceThenCycleGoal, // F5 on 18, 19, 21, 39
    InternalSearchEngine,   // F5 on 40
    CustomReport,           // F5 on 42
    ClickAbuseReport,       // F6
    ToggleAliasMode,        // F7
    PeriodChart,            // F8
    CycleGoalValue,         // F9
};

// fKey: 2 for F2 ... 9 for F9; other numbers give None.
KeyAction ActionForKey(int fKey, const RowKeyState& state);

struct ListViewRow;

// One request to a row action: the shown report and the rows it acts on.
struct RowActionRequest {
    std::int32_t shownReport = -1;
    RowActionChoice choice;
    std::vector<const ListViewRow*> rows; // selected rows in list order (first = the one most act on)
    int column = -1;                      // the clicked column of a link click
};

// One handler per action; an empty handler means the window of that action is not there yet
// and its menu item is shown disabled.
struct RowActionHandlers {
    using Handler = std::function<void(const RowActionRequest&)>;
    Handler copyRows; // CopySelected and CopyAll
    Handler togglePaid;
    Handler visitorList;
    Handler sessionClickPath;
    Handler displayPages;
    Handler fetchDns;
    Handler searchPosition;
    Handler historicalChart;
    Handler referrerHistory;
    Handler detailList;
    Handler distributionChart;

    // The handler of an action; null for RowAction::None.
    const Handler* For(RowAction action) const;
    bool Installed(RowAction action) const;
    // Runs the request's action; false when it has no handler.
    bool Run(const RowActionRequest& request) const;
};

} // namespace quarn
