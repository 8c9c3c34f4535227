#include <gtest/gtest.h>

#include "reports/ListViewRow.h"
#include "ui/ReportRowActions.h"

namespace quarn {
namespace {

std::vector<int> Commands(const RowMenu& menu) {
    std::vector<int> ids;
    for (const RowMenuItem& item : menu.items) {
        ids.push_back(item.command);
        for (const RowMenuItem& sub : item.submenu)
            ids.push_back(sub.command);
    }
    return ids;
}

TEST(ReportRowActions, EachShownReportGetsItsMenu) {
    const std::pair<std::int32_t, int> reports[] = {
        {3, 187},  {36, 176}, {6, 179},  {7, 180}, {8, 180},  {16, 180}, {23, 180}, {39, 180}, {40, 180},
        {18, 181}, {19, 181}, {21, 184}, {4, 178}, {24, 178}, {42, 178}, {43, 178}, {5, 146},  {1, 146},
    };
    for (const auto& [report, menu] : reports)
        EXPECT_EQ(RowMenuIdFor(report), menu) << "report " << report;

    EXPECT_EQ(Commands(RowMenuById(146)), (std::vector<int>{32783, 32814}));
    EXPECT_EQ(Commands(RowMenuById(187)), (std::vector<int>{32818, 32863, 32825, 32783, 32814}));
    EXPECT_EQ(Commands(RowMenuById(181)),
              (std::vector<int>{0, 32830, 32836, 32837, 32838, 32839, 32840, 32827, 32841, 32783, 32814}));
    EXPECT_EQ(RowMenuById(184).items[2].text, "Mark/Unmark as a Paid Referer");
    EXPECT_EQ(RowMenuById(179).items[2].text, "Fetch the cLick path");
    EXPECT_EQ(RowMenuById(181).items[0].submenu[4].text, "www.google.co.uk");
    EXPECT_EQ(RowMenuById(999).id, 146);
}

TEST(ReportRowActions, MenuCommandsAndLinkClicksChooseTheirAction) {
    using A = RowAction;
    struct Case {
        std::int32_t report;
        int command;
        RowActionChoice expected;
    } cases[] = {
        {5, 0, {}},
        {5, kCmdCopyRows, {A::CopySelected}},
        {5, 12345, {A::CopyAll}},
        {8, kCmdFetchClickPath, {A::VisitorList, 2}},
        {7, kCmdFetchClickPath, {A::VisitorList, 1}},
        {21, kCmdFetchClickPath, {A::VisitorList, 1}},
        {39, kCmdFetchClickPath, {A::VisitorList, 2}},
        {36, kCmdDisplayClickPath, {A::SessionClickPath}},
        {3, kCmdDisplayClickPath, {A::VisitorList, 1}},
        {3, kCmdDisplayPages, {A::DisplayPages}},
        {3, kCmdFetchDns, {A::FetchDns}},
        {36, 12345, {A::FetchDns}},
        {6, kCmdReferrerHistory, {A::ReferrerHistory}},
        {16, kCmdHistoricalChart, {A::HistoricalChart}},
        {18, 32838, {A::SearchPosition, 0, 32838}},
        {21, kCmdTogglePaid, {A::TogglePaid}},
        {4, 12345, {A::VisitorList, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.report << " " << c.command);
        EXPECT_EQ(ActionForMenuCommand(c.report, c.command), c.expected);
    }
    EXPECT_EQ(ActionForLinkClick(38, true), (RowActionChoice{A::VisitorList, 2}));
    EXPECT_EQ(ActionForLinkClick(4, true), (RowActionChoice{A::DetailList}));
    EXPECT_EQ(ActionForLinkClick(4, false), (RowActionChoice{A::DistributionChart}));
}

TEST(ReportRowActions, FunctionKeysFollowTheTreeReportAndTheFlags) {
    using K = KeyAction;
    struct Case {
        const char* what;
        int key;
        RowKeyState state;
        KeyAction expected;
    } cases[] = {
        {"F2 monthly", 2, {4, 1}, K::ChooseMonth},
        {"F2 yearly", 2, {4, 2}, K::None},
        {"F3 on 21", 3, {21}, K::CycleMailFilter},
        {"F3 elsewhere", 3, {19}, K::None},
        {"F5 on 18 with money", 5, {18, 0, true}, K::EditPriceThenCycleGoal},
        {"F5 on 18 without", 5, {18}, K::None},
        {"F5 on 40", 5, {40}, K::InternalSearchEngine},
        {"F5 on 42", 5, {42}, K::CustomReport},
        {"F6 on 39", 6, {39}, K::ClickAbuseReport},
        {"F6 on 19 without its file", 6, {19}, K::None},
        {"F6 on 19 with its file", 6, {19, 0, false, false, true}, K::ClickAbuseReport},
        {"F6 on 21 without paid referrer", 6, {21}, K::None},
        {"F6 on 21 with one", 6, {21, 0, false, false, false, true}, K::ClickAbuseReport},
        {"F7 without page columns", 7, {4}, K::None},
        {"F7 with page columns", 7, {4, 0, false, true}, K::ToggleAliasMode},
        {"F8 any report", 8, {5}, K::PeriodChart},
        {"F9 with money", 9, {5, 0, true}, K::CycleGoalValue},
        {"F9 without", 9, {5}, K::None},
        {"F4", 4, {21, 1, true, true, true, true}, K::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ActionForKey(c.key, c.state), c.expected);
    }
}

TEST(ReportRowActions, HandlersRunOnlyWhenInstalled) {
    RowActionHandlers handlers;
    int copies = 0;
    handlers.copyRows = [&](const RowActionRequest& r) {
        copies += r.choice.action == RowAction::CopyAll ? 10 : 1;
    };
    EXPECT_TRUE(handlers.Installed(RowAction::CopySelected));
    EXPECT_FALSE(handlers.Installed(RowAction::HistoricalChart));
    EXPECT_FALSE(handlers.Installed(RowAction::None));
    EXPECT_TRUE(handlers.Run({5, {RowAction::CopyAll}}));
    EXPECT_TRUE(handlers.Run({5, {RowAction::CopySelected}}));
    EXPECT_FALSE(handlers.Run({5, {RowAction::HistoricalChart}}));
    EXPECT_EQ(copies, 11);
}

} // namespace
} // namespace quarn
