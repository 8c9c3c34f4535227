#include "ui/ReportRowActions.h"

#include <map>

namespace quarn {

namespace {

RowMenuItem Copy() { return {kCmdCopyRows, "Copy One Row To ClipBoard", {}}; }
RowMenuItem CopyAll() { return {kCmdCopyAllRows, "Copy All Rows To ClipBoard", {}}; }
RowMenuItem ClickPath(const char* text = "Fetch the click path") { return {kCmdFetchClickPath, text, {}}; }
RowMenuItem Chart() { return {kCmdHistoricalChart, "Historical Chart", {}}; }
RowMenuItem Dns() { return {kCmdFetchDns, "Fetch the DNS", {}}; }
RowMenuItem SessionPath() { return {kCmdDisplayClickPath, "Display Click Path", {}}; }

RowMenuItem SearchSites() {
    RowMenuItem sub{kCmdNone, "Fetch Position on Search Engine", {}};
    const std::pair<int, const char*> sites[] = {{32830, "www.google.com"},   {32836, "www.google.de"},
                                                 {32837, "www.google.es"},    {32838, "www.google.it"},
                                                 {32839, "www.google.co.uk"}, {32840, "www.google.com.br"}};
    for (const auto& [id, text] : sites)
        sub.submenu.push_back({id, text, {}});
    return sub;
}

const std::map<int, RowMenu>& Menus() {
    static const std::map<int, RowMenu> menus = {
        {146, {146, {Copy(), CopyAll()}}},
        {176, {176, {Dns(), SessionPath(), Copy(), CopyAll()}}},
        {178, {178, {ClickPath(), Copy(), CopyAll()}}},
        {179,
         {179,
          {{kCmdReferrerHistory, "History - referrers (last 30 days)", {}},
           Chart(),
           ClickPath("Fetch the cLick path"),
           Copy(),
           CopyAll()}}},
        {180, {180, {ClickPath(), Chart(), Copy(), CopyAll()}}},
        {181, {181, {SearchSites(), ClickPath(), Chart(), Copy(), CopyAll()}}},
        {184,
         {184,
          {ClickPath(), Chart(), {kCmdTogglePaid, "Mark/Unmark as a Paid Referer", {}}, Copy(), CopyAll()}}},
        {187, {187, {Dns(), {kCmdDisplayPages, "Display Pages", {}}, SessionPath(), Copy(), CopyAll()}}},
    };
    return menus;
}

} // namespace

int RowMenuIdFor(std::int32_t shownReport) {
    switch (shownReport) {
    case 3:
        return 187;
    case 36:
        return 176;
    case 6:
        return 179;
    case 7:
    case 8:
    case 16:
    case 23:
    case 39:
    case 40:
        return 180;
    case 18:
    case 19:
        return 181;
    case 21:
        return 184;
    case 4:
    case 24:
    case 42:
    case 43:
        return 178;
    default:
        return 146;
    }
}

const RowMenu& RowMenuById(int id) {
    const auto& menus = Menus();
    auto it = menus.find(id);
    return it == menus.end() ? menus.at(146) : it->second;
}

int VisitorListModeFor(std::int32_t shownReport) {
    switch (shownReport) {
    case 6:
    case 8:
    case 16:
    case 18:
    case 19:
    case 38:
    case 39:
        return 2;
    default:
        return 1;
    }
}

RowActionChoice ActionForMenuCommand(std::int32_t shownReport, int command) {
    if (command == kCmdNone) return {};
    if (command == kCmdCopyRows) return {RowAction::CopySelected};
    if (command == kCmdCopyAllRows) return {RowAction::CopyAll};
    const int menu = RowMenuIdFor(shownReport);
    if (menu == 146) return {RowAction::CopyAll};
    if (menu == 176 || menu == 187) {
        if (command == kCmdDisplayClickPath)
            return shownReport == 36 ? RowActionChoice{RowAction::SessionClickPath}
                                     : RowActionChoice{RowAction::VisitorList, 1};
        if (command == kCmdDisplayPages && menu == 187) return {RowAction::DisplayPages};
        return {RowAction::FetchDns};
    }
    if (command == kCmdHistoricalChart) return {RowAction::HistoricalChart};
    if (command == kCmdReferrerHistory && shownReport == 6) return {RowAction::ReferrerHistory};
    if (command >= kCmdSearchPositionFirst && command <= kCmdSearchPositionLast && menu == 181)
        return {RowAction::SearchPosition, 0, command};
    if (command == kCmdTogglePaid && shownReport == 21) return {RowAction::TogglePaid};
    return {RowAction::VisitorList, VisitorListModeFor(shownReport)};
}

RowActionChoice ActionForLinkClick(std::int32_t shownReport, bool rowHasDetail) {
    if (shownReport == 38) return {RowAction::VisitorList, 2};
    return {rowHasDetail ? RowAction::DetailList : RowAction::DistributionChart};
}

KeyAction ActionForKey(int fKey, const RowKeyState& s) {
    const std::int32_t r = s.currentReport;
    switch (fKey) {
    case 2:
        return s.cumulativeMode == 1 ? KeyAction::ChooseMonth : KeyAction::None;
    case 3:
        return r == 21 ? KeyAction::CycleMailFilter : KeyAction::None;
    case 5:
        if ((r == 18 || r == 19 || r == 21 || r == 39) && s.goalValueFlag)
            return KeyAction::EditPriceThenCycleGoal;
        if (r == 40) return KeyAction::InternalSearchEngine;
        if (r == 42) return KeyAction::CustomReport;
        return KeyAction::None;
    case 6:
        if (r == 39 || (r == 19 && s.keywordUsersFile) || (r == 21 && s.hasPaidReferrers))
            return KeyAction::ClickAbuseReport;
        return KeyAction::None;
    case 7:
        return s.pageColumnFlag ? KeyAction::ToggleAliasMode : KeyAction::None;
    case 8:
        return KeyAction::PeriodChart;
    case 9:
        return s.goalValueFlag ? KeyAction::CycleGoalValue : KeyAction::None;
    default:
        return KeyAction::None;
    }
}

const RowActionHandlers::Handler* RowActionHandlers::For(RowAction action) const {
    switch (action) {
    case RowAction::CopySelected:
    case RowAction::CopyAll:
        return &copyRows;
    case RowAction::HistoricalChart:
        return &historicalChart;
    case RowAction::ReferrerHistory:
        return &referrerHistory;
    case RowAction::SearchPosition:
        return &searchPosition;
    case RowAction::TogglePaid:
        return &togglePaid;
    case RowAction::VisitorList:
        return &visitorList;
    case RowAction::SessionClickPath:
        return &sessionClickPath;
    case RowAction::DisplayPages:
        return &displayPages;
    case RowAction::FetchDns:
        return &fetchDns;
    case RowAction::DetailList:
        return &detailList;
    case RowAction::DistributionChart:
        return &distributionChart;
    case RowAction::None:
        break;
    }
    return nullptr;
}

bool RowActionHandlers::Installed(RowAction action) const {
    const Handler* h = For(action);
    return h != nullptr && static_cast<bool>(*h);
}

bool RowActionHandlers::Run(const RowActionRequest& request) const {
    const Handler* h = For(request.choice.action);
    if (h == nullptr || !*h) return false;
    (*h)(request);
    return true;
}

} // namespace quarn
