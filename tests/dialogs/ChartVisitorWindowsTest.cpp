// A chart point's visitors opened through the click-path windows: the visitor list of several,
// one visitor's click path, and the lines' visits kept apart from AOL groups and missing ones.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "VisitStoreFixture.h"
#include "app/CDaoViewDoc.h"
#include "dialogs/CTreeFetcher.h"
#include "dialogs/ChartVisitorWindows.h"
#include "dialogs/ClickPathWindowsInstall.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

using test::At;
using test::ScriptedMessages;
using test::TempDir;
using test::VisitStoreContent;

TEST(ChartVisitorWindows, PointLinesKeepTheVisitsOfTheirRows) {
    PointVisitorRows rows;
    rows.rows = {{"1.2.3.4", "2024/03/05 10:05:03", "3", "1", "AUSTRALIA", ""},
                 {"Group of AOL users", "-", "-", "-"},
                 {"5.6.7.8", "2024/03/05 10:05:03", "1", "1", "GERMANY", "search.example"}};
    rows.missing = {99};
    const CSelectClickPath::Source source = PointVisitorSource(rows, {5, -1, 99, 7}, "detail");
    EXPECT_EQ(source.lines, rows.rows);
    // The AOL group and visitor 99 (no record, no line) have no visit of a line.
    EXPECT_EQ(source.visitNumbers, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(source.flags.size(), 2u);
    EXPECT_EQ(source.keys, (std::vector<std::string>{"1.2.3.4", "5.6.7.8"}));
    EXPECT_EQ(source.rowKey, "detail");
}

TEST(ChartVisitorWindows, PointsOpenTheVisitorListAndOneVisitorsClickPath) {
    TempDir dir;
    ScriptedMessages messages;
    CDaoViewDoc doc{dir.path() / "data"};
    doc.runStorePath = doc.resultStorePath = dir.path() / "General.db";
    const std::int32_t t = At(2024, 3, 5, 10, 5, 3);
    VisitStoreContent store;
    store.pages = {{1, "/index.htm"}, {2, "/order.htm"}};
    store.visits = {
        {.session = 5, .ip = 0x01020304, .firstDate = t, .pages = 2},
        {.session = 7, .ip = 0x05060708, .firstDate = t + 60, .pages = 1},
    };
    store.details = {{5, 1, -1, 1, t, t + 20}, {5, 2, 1, 2, t + 20, t + 40}, {7, 1, -1, 1, t + 60, t + 70}};
    test::WriteVisitStore(dir.path() / "Generalclp.db", store);

    std::vector<std::string> shown;     // object names of the windows, in opening order
    std::vector<std::string> addresses; // the one-visitor windows' addresses
    std::vector<std::string> listed;    // the visitor list's first column
    std::vector<std::string> pages;     // and its pages column
    SetClickPathWindowHook([&](QDialog& window) {
        shown.push_back(window.objectName().toStdString());
        if (auto* visit = dynamic_cast<CTreeFetcher*>(&window))
            addresses.push_back(visit->findChild<QLineEdit*>("address")->text().toStdString());
        if (auto* list = dynamic_cast<CSelectClickPath*>(&window)) {
            const auto& model = list->Model();
            for (int r = 0; r < model.rowCount(); ++r) {
                listed.push_back(model.data(model.index(r, 0), Qt::DisplayRole).toString().toStdString());
                pages.push_back(model.data(model.index(r, 2), Qt::DisplayRole).toString().toStdString());
            }
            // Each line opens its own visit, whatever the AOL group and the missing visitor.
            for (int r = 0; r < model.rowCount(); ++r)
                list->OnClickVisitor(r);
        }
    });
    const auto details = PointDetailsFor(doc, 16, ChartVisitorWindows(doc, nullptr));
    details({7}, "");
    details({5, -1, 99, 7}, "");
    SetClickPathWindowHook(nullptr);

    EXPECT_EQ(shown,
              (std::vector<std::string>{"userClickPath", "clickPath", "userClickPath", "userClickPath"}));
    // The list sorts by pages: visit 5 (2 pages) before the AOL group and visit 7 (1 page).
    EXPECT_EQ(listed, (std::vector<std::string>{"1.2.3.4", "5.6.7.8", "Group of AOL users"}));
    EXPECT_EQ(pages, (std::vector<std::string>{"2", "1", "-"})); // NB_PAGES is a 2-byte field
    EXPECT_EQ(addresses, (std::vector<std::string>{"5.6.7.8", "1.2.3.4", "5.6.7.8"}));
}

} // namespace
} // namespace quarn
