#include <QMenu>
#include <QStandardItemModel>
#include <fstream>
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"
#include "ui/CDaoListView.h"
#include "ui/CDaoTreeView.h"
#include "ui/CMyTextView.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

using test::FrameFixture;
using Tree = CDaoTreeView;

GlobalReportsDefinition Def(std::int32_t id, const char* name, int level, std::int32_t owner,
                            std::vector<int> codes = {}) {
    GlobalReportsDefinition d;
    d.ID = id;
    d.name = name;
    d.int_col2 = level;
    d.owner = owner;
    d.title_short_screen = name;
    d.extra_title_screen = "from DATE_LOG1 to DATE_LOG2";
    d.excludeSpider = true;
    d.excl_spid_screen = "(spiders excluded)";
    d.incl_spid_screen = "(spiders included)";
    for (int c : codes)
        d.columns.emplace_back(c, "c");
    return d;
}

// Two categories with reports of every kind the tree tells apart.
ReportDefinitionMap FixtureDefinitions() {
    ReportDefinitionMap m;
    auto add = [&](GlobalReportsDefinition d) { m[d.ID] = std::move(d); };
    add(Def(90, "Traffic", 0, 0));
    add(Def(93, "Referrers", 0, 0));
    add(Def(4, "Daily Traffic", 1, 90, {89, 81}));
    GlobalReportsDefinition hourly = Def(5, "Hourly Traffic", 1, 90, {82});
    hourly.discard = true;
    add(hourly);
    add(Def(6, "Pages", 1, 90, {2}));
    add(Def(14, "Pages and Engines", 2, 6, {2}));
    add(Def(7, "Removed Files", 1, GlobalReportsDefinition::kRemovedOwner, {10}));
    add(Def(8, "Countries", 1, 90, {85}));
    add(Def(12, "Orphan", 1, 99, {4}));
    GlobalReportsDefinition referrers = Def(21, "External Referrers", 1, 93, {4});
    referrers.RefererSection = true;
    add(referrers);
    GlobalReportsDefinition unique = Def(38, "Unique Visitors", 1, 90, {1});
    unique.discard = true;
    add(unique);
    GlobalReportsDefinition paid = Def(39, "Display Network", 1, 93, {4});
    paid.RefererSection = true;
    add(paid);
    GlobalReportsDefinition search = Def(40, "Internal Search", 1, 93, {3});
    search.RefererSection = true;
    search.discard = true;
    add(search);
    add(Def(44, "No Columns", 1, 93));
    return m;
}

struct TreeFixture : FrameFixture {
    Tree& tree = frame->Tree();
    TreeFixture() {
        doc.project.reportDefinitions = FixtureDefinitions();
        doc.resultStorePath = dir / "General.db";
        tree.FillReportTree();
    }
    QStandardItem* Root() const { return tree.Model().item(0); }
    QStringList Children(QStandardItem* node) const {
        QStringList names;
        for (int r = 0; r < node->rowCount(); ++r)
            names << node->child(r)->text();
        return names;
    }
    QStandardItem* Node(std::int32_t id) const {
        const QModelIndexList hits = tree.Model().match(tree.Model().index(0, 0), Tree::kReportIdRole, id, 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
        return hits.isEmpty() ? nullptr : tree.Model().itemFromIndex(hits.front());
    }
    void Select(std::int32_t id) { tree.setCurrentIndex(Node(id)->index()); }
    std::string Caption() const { return doc.reportCaption.GetCaption(); }
    // A store whose DATE_RANGE runs from 7 to 30 March 2011.
    void WriteStore(bool withDateRange) {
        DBInterface db;
        ASSERT_EQ(db.createDatabase(doc.resultStorePath), 0);
        ASSERT_EQ(db.openDatabase(doc.resultStorePath), 0);
        if (withDateRange) {
            std::tm first{}, last{};
            first.tm_year = last.tm_year = 111;
            first.tm_mon = last.tm_mon = 2;
            first.tm_mday = 7;
            last.tm_mday = 30;
            ASSERT_TRUE(UpdateDateRanges(db, doc.resultStorePath, DateToSeconds(first), DateToSeconds(last)));
        }
        db.closeDatabase(doc.resultStorePath);
    }
};

TEST(ReportTree, FillPlacesReportsUnderTheirCategoriesAndLeavesOutRemovedAndOrphans) {
    TreeFixture f;
    ASSERT_EQ(f.tree.Model().rowCount(), 1);
    EXPECT_EQ(f.Root()->text(), "Quarn Reports");
    EXPECT_EQ(f.Children(f.Root()), (QStringList{"Traffic", "Referrers"}));
    EXPECT_EQ(f.Children(f.Root()->child(0)),
              (QStringList{"Daily Traffic", "Hourly Traffic", "Pages", "Countries", "Unique Visitors"}));
    EXPECT_EQ(f.Children(f.Root()->child(1)),
              (QStringList{"External Referrers", "Display Network", "Internal Search", "No Columns"}));
    EXPECT_EQ(f.Children(f.Node(6)), QStringList{"Pages and Engines"});
    EXPECT_EQ(f.Node(7), nullptr);  // removed
    EXPECT_EQ(f.Node(12), nullptr); // its category does not exist
    struct Case {
        std::int32_t id;
        int image;
    } images[] = {{0, Tree::kRootImage},   {90, Tree::kCategoryImage}, {4, Tree::kReportImage},
                  {5, Tree::kOffImage},    {21, Tree::kReferrerImage}, {40, Tree::kSearchReportImage},
                  {14, Tree::kReportImage}};
    for (const Case& c : images) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(f.Node(c.id)->data(Tree::kImageRole).toInt(), c.image);
        EXPECT_EQ(f.Node(c.id)->data(Tree::kReportIdRole).toInt(), c.id);
    }
    // The fill selects the root: the root's report 0 without a definition, categories closed.
    EXPECT_EQ(f.tree.SelectedReport(), 0);
    EXPECT_EQ(f.doc.currentReportId, 0);
    EXPECT_TRUE(f.tree.isExpanded(f.Root()->index()));
    EXPECT_FALSE(f.tree.isExpanded(f.Root()->child(0)->index()));
}

TEST(ReportTree, SelectionSetsTheKeyHelpFlagsOfTheFirstColumn) {
    TreeFixture f;
    f.WriteStore(true);
    struct Case {
        std::int32_t id;
        bool paidReferrers;
        bool chart, fraud, country;
        QString keyHelp;
    } cases[] = {
        {4, false, true, false, false, "F8 DISPLAY CHART   Right click on a line = Details"},
        {8, false, false, false, true, "Right click on a line = Details"},
        {39, false, false, true, false, "F6 SCAN FOR CLICK FRAUD   Right click on a line = Details"},
        {21, false, false, false, false, "F3 Email Referrers Only   Right click on a line = Details"},
        {21, true, false, true, false,
         "F6 SCAN FOR CLICK FRAUD   F3 Email Referrers Only   Right click on a line = Details"},
        // No column: the flags and the line stay as the previous report left them.
        {44, true, false, true, false,
         "F6 SCAN FOR CLICK FRAUD   F3 Email Referrers Only   Right click on a line = Details"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        f.doc.run.goals.markedReferrers.clear();
        if (c.paidReferrers) f.doc.run.goals.markedReferrers.insert("www.ads.example");
        f.Select(0); // the root changes no flag
        f.Select(c.id);
        EXPECT_EQ(f.doc.currentReportId, c.id);
        EXPECT_EQ(f.doc.viewFlags.chart, c.chart);
        EXPECT_EQ(f.doc.viewFlags.clickFraud, c.fraud);
        EXPECT_EQ(f.doc.viewFlags.country, c.country);
        EXPECT_EQ(f.frame->StatusText(), c.keyHelp);
    }
    // The root keeps the caption and the flags of the report before it.
    const std::string caption = f.Caption();
    f.Select(0);
    EXPECT_EQ(f.Caption(), caption);
    EXPECT_TRUE(f.doc.viewFlags.clickFraud);
}

TEST(ReportTree, TheCaptionNamesTitlePeriodAndSpiderNote) {
    struct Case {
        const char* shortTitle;
        const char* extra;
        bool excludeSpider;
        bool store, dateRange;
        std::string caption;
    } cases[] = {
        {"Daily Traffic", "from DATE_LOG1 to DATE_LOG2", true, true, true,
         "  Daily Traffic from 2011/3/7 to 2011/3/30 (spiders excluded)"},
        {"Daily Traffic", "DATE_LOG1DATE_LOG2", true, true, true,
         "  Daily Traffic 2011/3/72011/3/30 (spiders excluded)"},
        {"Daily Traffic", "DATE_LOG2 and DATE_LOG then DATE_LOG1", false, true, true,
         "  Daily Traffic 2011/3/30 and DATE_LOG then 2011/3/7 (spiders included)"},
        {"Daily Traffic", "Extra", true, true, true, "  Daily Traffic Extra (spiders excluded)"},
        {"NULL", "NULL", false, true, true, "    (spiders included)"},
        {"Daily Traffic", "from DATE_LOG1 to DATE_LOG2", true, true, false,
         "  Daily Traffic from - to - (spiders excluded)"},
        {"Daily Traffic", "from DATE_LOG1 to DATE_LOG2", true, false, false,
         "  Daily Traffic from - to - (spiders excluded)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TreeFixture f;
        GlobalReportsDefinition& d = f.doc.project.reportDefinitions[4];
        d.title_short_screen = c.shortTitle;
        d.extra_title_screen = c.extra;
        d.excludeSpider = c.excludeSpider;
        if (c.store) f.WriteStore(c.dateRange);
        f.Select(6);
        f.Select(4);
        EXPECT_EQ(f.Caption(), c.caption);
        EXPECT_EQ(f.frame->Caption().text().toStdString(), c.caption);
        // Without a store the list shows nothing rather than the previous report.
        if (!c.store) EXPECT_EQ(f.frame->List().ShownReport(), -1);
    }
}

TEST(ReportTree, ADamagedStoreGivesNoPeriodAndAnEmptyList) {
    TreeFixture f;
    std::ofstream(f.doc.resultStorePath, std::ios::binary) << std::string(3000, '\x7f');
    f.Select(4);
    EXPECT_EQ(f.Caption(), "  Daily Traffic from - to - (spiders excluded)");
    EXPECT_EQ(f.frame->List().ShownReport(), -1);
    EXPECT_EQ(f.doc.GetFirstDateText(), "-");
}

TEST(ReportTree, DeactivatingKeepsTheSelectionAndIsSaved) {
    FrameFixture f;
    ASSERT_TRUE(f.doc.OnNewDocument());
    Tree& tree = f.frame->Tree();
    ASSERT_TRUE(tree.SelectReport(21));
    tree.RunMenuCommand(4, Tree::MenuCommand::Deactivate);
    EXPECT_TRUE(f.doc.project.reportDefinitions.at(4).discard);
    EXPECT_EQ(tree.SelectedReport(), 21);
    EXPECT_EQ(tree.currentIndex().data(Tree::kReportIdRole).toInt(), 21);
    tree.RunMenuCommand(5, Tree::MenuCommand::Remove);
    EXPECT_FALSE(tree.SelectReport(5));
    ASSERT_TRUE(f.doc.LoadReportDefinitions());
    EXPECT_TRUE(f.doc.project.reportDefinitions.at(4).discard);
    EXPECT_EQ(f.doc.project.reportDefinitions.at(5).owner, GlobalReportsDefinition::kRemovedOwner);
    tree.FillReportTree();
    ASSERT_TRUE(tree.SelectReport(4));
    EXPECT_EQ(tree.currentIndex().data(Tree::kImageRole).toInt(), Tree::kOffImage);
}

TEST(ReportTree, TheNodeMenuOffersWhatTheReportAllows) {
    struct Case {
        std::int32_t id;
        bool deactivate, reactivate, remove;
    } cases[] = {
        {4, true, false, true},   // on
        {5, false, true, true},   // off
        {6, false, false, false}, // the pages report stays
    };
    TreeFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<QMenu> menu(f.tree.BuildNodeMenu(c.id, nullptr));
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "Deactivate");
        EXPECT_EQ(items[0]->isEnabled(), c.deactivate);
        EXPECT_EQ(items[1]->text(), "Reactivate");
        EXPECT_EQ(items[1]->isEnabled(), c.reactivate);
        EXPECT_EQ(items[2]->text(), "Remove");
        EXPECT_EQ(items[2]->isEnabled(), c.remove);
    }
    EXPECT_EQ(f.tree.BuildNodeMenu(0, nullptr), nullptr);
}

TEST(ReportTree, UniqueVisitorsStayOffWithoutACookieName) {
    TreeFixture f;
    f.doc.project.general.cookieName.clear();
    f.tree.RunMenuCommand(38, Tree::MenuCommand::Reactivate);
    EXPECT_TRUE(f.doc.project.reportDefinitions.at(38).discard);
    EXPECT_TRUE(
        f.messages.Saw("You must define in the global configuration of Quarn the cookie name that exists in "
                       "your log file in order to activate this report"));
    f.doc.project.general.cookieName = "visitor";
    f.tree.RunMenuCommand(38, Tree::MenuCommand::Reactivate);
    EXPECT_FALSE(f.doc.project.reportDefinitions.at(38).discard);
    EXPECT_EQ(f.Node(38)->data(Tree::kImageRole).toInt(), Tree::kReportImage);
}

TEST(ReportTree, KeysAskBeforeDeleteAndCycleTheMailFilterOfReport21) {
    TreeFixture f;
    f.Select(4);
    const ReportDefinitionMap before = f.doc.project.reportDefinitions;
    f.messages.Answer(MsgAnswer::Yes);
    QTest::keyClick(&f.tree, Qt::Key_Delete);
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.shown()[0].text, "Are you sure you want to delete this item ?");
    EXPECT_EQ(f.messages.shown()[0].caption, "DaoView - Warning");
    EXPECT_EQ(f.doc.project.reportDefinitions.size(), before.size());
    EXPECT_NE(f.Node(4), nullptr);
    f.options.m_showWarnings = 0;
    QTest::keyClick(&f.tree, Qt::Key_Delete);
    EXPECT_EQ(f.messages.shown().size(), 1u);

    f.Select(21);
    const char* states[] = {"F3 Website Referrers Only", "F3 Any Referrer (websites or emails)",
                            "F3 Email Referrers Only"};
    for (const char* state : states) {
        QTest::keyClick(&f.tree, Qt::Key_F3);
        EXPECT_TRUE(f.frame->StatusText().startsWith(QString::fromLatin1(state))) << state;
    }
    QTest::keyClick(&f.tree, Qt::Key_F3);
    f.Select(4);
    EXPECT_EQ(f.doc.viewFlags.mailFilter, 0); // a new selection resets the filter
}

} // namespace
} // namespace quarn
