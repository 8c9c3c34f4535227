// One visitor's visits read back from a click-path store, the trail texts and the lines and
// rows of the visitor list, on small stores laid out as the scan writes them.
#include <gtest/gtest.h>

#include <ctime>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "VisitStoreFixture.h"
#include "clickpath/TrailTexts.h"
#include "clickpath/VisitLoader.h"
#include "clickpath/VisitorLines.h"
#include "clickpath/VisitorListRows.h"
#include "platform/Ansi.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

using test::At;
using test::FixtureDetail;
using test::FixtureVisit;
using test::ScriptedMessages;
using test::TempDir;
using test::VisitStoreContent;

const std::int32_t kT = At(2024, 3, 5, 10, 5, 3);

// Visitor with cookie 1: visits 10, 20 (user 1 registered there) and 30; user 1 also has 40.
VisitStoreContent BaseStore() {
    VisitStoreContent c;
    c.pages = {{1, "/index.htm"}, {2, "/a.htm"}, {3, "/b.htm"}, {4, "/logo.gif"}};
    c.refererPages = {{1, "http://search.example/q"}};
    c.queries = {{7, "x=1"}};
    c.cookies = {{1, "ck-one"}};
    c.users = {{1, "alice"}};
    c.shortReferrers = {{1, "search.example"}, {2, "googleads.g.doubleclick.net"}};
    c.visits = {
        {.session = 10,
         .cookie = 1,
         .ip = 0x01020304,
         .firstFile = 0,
         .lastFile = 2,
         .firstDate = kT,
         .pages = 3,
         .flags = 1,
         .extref = 1,
         .hits = 5,
         .files = 2},
        {.session = 20,
         .cookie = 1,
         .user = 1,
         .ip = 0x05060708,
         .firstDate = kT + 86400,
         .pages = 1,
         .flags = 2},
        {.session = 30,
         .cookie = 1,
         .ip = 0x01020304,
         .firstFile = 2,
         .lastFile = 3,
         .firstDate = kT + 2 * 86400},
        {.session = 40,
         .user = 1,
         .ip = 0x0a000001,
         .firstDate = kT + 3 * 86400,
         .pages = 7,
         .flags = 0x800,
         .extref = 2},
    };
    c.details = {
        {10, 1, -1, 1, kT, kT + 57},
        {10, 2, 1, 2, kT + 57, kT + 60, 0, 200, 7},
        {10, 2, 1, 3, kT + 58, kT + 61}, // a second row with SUB_ID 2: the first read stays
        {10, 3, 2, 3, kT + 60, kT + 90},
        {20, 1, -1, 2, kT + 86400, kT + 86410},
        {40, 1, -1, 1, kT + 3 * 86400, kT + 3 * 86400 + 5},
    };
    c.fileRecords = {{{kT + 1, 4}, {kT + 2, 4}, {kT + 2 * 86400, 4}}};
    return c;
}

class VisitStore : public ::testing::Test {
  protected:
    void Write(const VisitStoreContent& c) { test::WriteVisitStore(path, c); }
    TempDir dir;
    std::filesystem::path path = dir.path() / "clp.db";
    ScriptedMessages messages;
};

TEST_F(VisitStore, VisitLoaderReadsVisitTrailFilesAndOtherVisits) {
    Write(BaseStore());
    VisitLoader v;
    v.LoadVisitor(path, 10);
    EXPECT_EQ(v.address, "1.2.3.4");
    EXPECT_EQ(v.cookie, "ck-one");
    EXPECT_TRUE(v.spider);
    EXPECT_FALSE(v.returning);
    EXPECT_EQ(v.nbPages, 3);
    EXPECT_EQ(v.lastSelectionCount, 4);
    // Cookie-to-user expansion: visit 20 carries user 1, whose visit 40 joins the set.
    EXPECT_EQ(v.visits, (std::set<std::int32_t>{10, 20, 30, 40}));
    EXPECT_FALSE(v.hasEarlier);
    EXPECT_TRUE(v.hasLater);
    EXPECT_EQ(v.regUser, ""); // the name is read for the visit's own user only
    ASSERT_EQ(v.roots.size(), 1u);
    const PAGE_TREE& root = *v.roots[0];
    EXPECT_EQ(root.pageId, 1);
    ASSERT_EQ(root.childCount, 1);
    EXPECT_EQ(root.children[0]->pageId, 2); // duplicate SUB_ID: the first row read
    EXPECT_EQ(root.children[0]->queryId, 7);
    ASSERT_EQ(root.children[0]->childCount, 1);
    EXPECT_EQ(root.children[0]->children[0]->pageId, 3);
    ASSERT_EQ(v.hitsRead, 2);
    EXPECT_EQ(v.hits[1].file, "/logo.gif");
    EXPECT_FLOAT_EQ(v.hits[1].sizeKb, 1.5f);
    EXPECT_EQ(v.firstDate, "[2024/03/05]");
    EXPECT_TRUE(v.sameDay);
    EXPECT_TRUE(messages.shown().empty());

    v.ShowVisit(path, 30); // no detail rows, its hits exist: files, an empty tree, FIRST_DATE
    EXPECT_TRUE(v.roots.empty());
    EXPECT_EQ(v.hitsRead, 1);
    EXPECT_EQ(v.firstDate, "[2024/03/07]");
    EXPECT_EQ(v.lastDate, "");
    EXPECT_TRUE(v.spider); // the visitor's, not reset by navigation
}

TEST_F(VisitStore, VisitLoaderDamagedStoresEndQuietly) {
    struct Case {
        const char* name;
        std::vector<FixtureDetail> details;
        std::size_t roots;
        std::size_t nodes;
    };
    auto count = [](const std::vector<std::unique_ptr<PAGE_TREE>>& roots) {
        std::size_t n = 0;
        std::vector<const PAGE_TREE*> stack;
        for (auto& r : roots)
            stack.push_back(r.get());
        while (!stack.empty()) {
            const PAGE_TREE* p = stack.back();
            stack.pop_back();
            ++n;
            for (auto& c : p->children)
                stack.push_back(c.get());
        }
        return n;
    };
    const Case cases[] = {
        {"cycle off the roots", {{10, 1, -1, 1, kT, kT}, {10, 2, 3, 2, kT, kT}, {10, 3, 2, 3, kT, kT}}, 1, 1},
        // The root SUB_ID -1 names every root as its child: each row is still used once.
        {"root is its own parent", {{10, -1, -1, 1, kT, kT}, {10, 2, -1, 2, kT, kT}}, 1, 2},
        {"self parent", {{10, 1, -1, 1, kT, kT}, {10, 2, 2, 2, kT, kT}}, 1, 1},
    };
    for (const Case& c : cases) {
        VisitStoreContent content = BaseStore();
        content.details = c.details;
        content.fileRecords = {};
        TempDir d;
        test::WriteVisitStore(d.path() / "clp.db", content);
        VisitLoader v;
        v.LoadVisitor(d.path() / "clp.db", 10);
        EXPECT_EQ(v.roots.size(), c.roots) << c.name;
        EXPECT_EQ(count(v.roots), c.nodes) << c.name;
    }
    // A deep chain is built without recursion.
    VisitDetailRows chain;
    for (std::int16_t k = 1; k < 30000; ++k)
        chain[k] = {k, static_cast<std::int16_t>(k == 1 ? -1 : k - 1), 1};
    auto roots = BuildVisitTrail(chain);
    EXPECT_EQ(count(roots), 29999u);
}

TEST_F(VisitStore, VisitLoaderFileCountsPastTheirFieldEndTheHits) {
    for (std::int32_t forced : {2336, 100000, -5}) {
        VisitStoreContent c = BaseStore();
        c.forcedFileCount = forced;
        TempDir d;
        test::WriteVisitStore(d.path() / "clp.db", c);
        VisitLoader v;
        v.LoadVisitor(d.path() / "clp.db", 10);
        EXPECT_EQ(v.hitsRead, 0) << forced;
        EXPECT_EQ(v.roots.size(), 1u);
    }
    // An unknown page ends the hits at that hit.
    VisitStoreContent c = BaseStore();
    c.fileRecords = {{{kT, 4}, {kT, 99}, {kT, 4}}};
    c.visits[0].lastFile = 3;
    Write(c);
    VisitLoader v;
    v.LoadVisitor(path, 10);
    EXPECT_EQ(v.hitsRead, 1);
}

TEST_F(VisitStore, VisitLoaderManyPagesNoteOnceAndMissingStore) {
    VisitStoreContent c = BaseStore();
    c.visits.push_back({.session = 50, .cookie = 1, .ip = 1, .firstFile = 0, .lastFile = 1, .pages = 6000});
    c.visits.push_back({.session = 60, .cookie = 1, .ip = 1, .firstFile = 0, .lastFile = 1, .pages = 6000});
    Write(c);
    VisitLoader v;
    v.LoadVisitor(path, 50);
    v.ShowVisit(path, 60);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, kManyPagesNote);

    VisitLoader missing;
    missing.LoadVisitor(dir.path() / "none.db", 10);
    EXPECT_EQ(missing.lastSelectionCount, 0);
    EXPECT_EQ(missing.hitsRead, 0);
    VisitLoader unknown;
    unknown.LoadVisitor(path, 999);
    EXPECT_EQ(unknown.lastSelectionCount, 0);
}

TEST(TrailTexts, ItemTexts) {
    VisitTables tables;
    tables.pages = {{1, "/Index.htm"}, {2, "/Caf%D8%A7.htm"}};
    tables.refererPages = {{1, "http://ref.example/"}};
    tables.queries = {{3, "Q=%C3%A9"}};
    PageAliasMap aliases;
    aliases.emplace("/Index.htm", PageAlias{"/Index.htm", u"Home"});
    struct Case {
        const char* name;
        bool root;
        std::int32_t page, query, in, out;
        std::int16_t code;
        std::uint16_t ext;
        bool sameDay, unicode, alias;
        std::u16string text; // nullopt shown as "<none>"
    };
    const std::int32_t t = kT, u = kT + 57;
    const std::int32_t nextDay = At(2024, 3, 6, 0, 0, 2);
    const Case cases[] = {
        {"root same day", true, 1, -1, t, u, 200, 0, true, false, false,
         u"[10:05:03]-[10:06:00]- /Index.htm code: 200 "},
        {"root code 0", true, 1, -1, t, u, 0, 0, true, false, false, u"[10:05:03]-[10:06:00]- /Index.htm"},
        {"child code 0", false, 1, -1, t, u, 0, 0, true, false, false,
         u"[10:05:03]-[10:06:00]- /Index.htm code: 0 "},
        {"other days", true, 1, -1, t, nextDay, 200, 0, false, false, false,
         u"[2024/03/05-10:05:03]-[2024/03/06-00:00:02] /Index.htm code: 200 "},
        {"unknown times, cached", true, 1, -1, -1, -1, 200, 2, true, false, false,
         u"*** in cache [?]-[?] /Index.htm code: 200 "},
        {"unknown time from referrer", true, 1, -1, -1, -1, 0, 1, true, false, false,
         u"[?]-[?]  ** (referer): http://ref.example/"},
        {"cached child HEAD", false, 1, -1, t, u, 200, 2 | 4, true, false, false,
         u"[10:05:03]-[10:06:00]-  ** (cached): /Index.htm code: 200 "},
        {"root HEAD", true, 1, -1, t, u, 200, 4, true, false, false,
         u"[10:05:03]-[10:06:00]- /Index.htm code: 200  (head method) "},
        {"root POST", true, 1, -1, t, u, 200, 8, true, false, false,
         u"[10:05:03]-[10:06:00]- /Index.htm code: 200 "},
        {"child POST", false, 1, -1, t, u, 200, 8, true, false, false,
         u"[10:05:03]-[10:06:00]- /Index.htm code: 200  (POST METHOD) "},
        {"query", true, 1, 3, t, u, 200, 0, true, false, false,
         u"[10:05:03]-[10:06:00]- /Index.htm?Q=%C3%A9 code: 200 "},
        {"alias", true, 1, -1, t, u, 200, 0, true, false, true, u"[10:05:03]-[10:06:00]-Home code: 200 "},
        {"unicode root lower-cased", true, 2, 3, t, u, 200, 0, true, true, false,
         u"[10:05:03]-[10:06:00]-/caf\u0627.htm?q=%c3%a9 code: 200 "},
        {"unicode child", false, 1, 3, t, u, 200, 0, true, true, false,
         u"[10:05:03]-[10:06:00]-/Index.htm?Q=\u00e9 code: 200 "},
        {"missing page", true, 9, -1, t, u, 200, 0, true, false, false, u"<none>"},
    };
    for (const Case& c : cases) {
        PAGE_TREE node;
        node.pageId = c.page;
        node.queryId = c.query;
        node.timeIn = c.in;
        node.timeOut = c.out;
        node.code = c.code;
        node.SetFlagsFromExt(c.ext);
        TrailTextContext context{&tables, c.sameDay, c.unicode, c.alias, &aliases};
        auto text = TrailItemText(node, c.root, context);
        EXPECT_EQ(text.value_or(u"<none>"), c.text)
            << c.name << ": " << Utf16ToUtf8(text.value_or(u"<none>"));
    }
}

TEST(TrailTexts, MissingChildPageDropsItsSubtree) {
    VisitTables tables;
    tables.pages = {{1, "/a"}, {3, "/c"}};
    std::vector<std::unique_ptr<PAGE_TREE>> roots;
    auto make = [](std::int32_t page) {
        auto n = std::make_unique<PAGE_TREE>();
        n->pageId = page;
        return n;
    };
    roots.push_back(make(1));
    PAGE_TREE* missing = roots[0]->AddChild(make(2));
    missing->AddChild(make(3));
    roots[0]->AddChild(make(3));
    roots.push_back(make(2));
    TrailTextContext context{&tables, true};
    const auto items = LayOutTrail(roots, context);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].parent, -1);
    EXPECT_EQ(items[1].parent, 0);
    EXPECT_NE(items[1].text.find(u"/c"), std::u16string::npos);
}

} // namespace
} // namespace quarn
