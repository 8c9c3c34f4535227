#include "ppc/ConversionPass.h"

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "store/TextDictionary.h"
#include "util/FileTypeClassifier.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

struct Hit {
    std::int32_t session, url;
    bool post = false;
    std::int32_t shortRef = -1;
    bool referrer = false; // the trail's referrer row: its URL_ID numbers a referring page
};
struct Session {
    std::int32_t session, cookie, user = 0, pages = 1;
    std::uint16_t spider = 0;
    std::int32_t firstFile = -1, lastFile = -1;
};

// Pages 1 "/index.html", 2 "/shop/cart.html", 3 "/thanks.html", 4 "/shop/pay.html"; referring
// page 7 "http://www.site.test/form.html". Sessions 1 to 7:
//   1 cookie 5: /index          2 cookie 5: /thanks (later session of 1's cookie)
//   3 cookie 6: /thanks         4 cookie 6: /index (3's cookie again, later, no goal)
//   5 no cookie: POST /shop/pay from the form, 4 pages   6 no cookie: /shop/cart, entered
//     from the referring page numbered 3 (a referrer row, not the page /thanks)
//   7 cookie 8, user 2, return flag: /index
// File hits: session 6 downloads /dl/cat.pdf (hits 0 and 1); session 3's hits 2 and 3 begin
// with an unknown page, which ends its files; the second files row carries a damaged count.
void WriteStore(const std::filesystem::path& path) {
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    const std::vector<NumberedText> pages{{1, "/index.html"},
                                          {2, "/shop/cart.html"},
                                          {3, "/thanks.html"},
                                          {4, "/shop/pay.html"},
                                          {5, "/dl/cat.pdf"}};
    ASSERT_EQ(AppendNumberedTexts(store, path, kPagesTable, pages, 1), 0);
    ASSERT_EQ(
        AppendNumberedTexts(store, path, kRefererPagesTable, {{7, "http://www.site.test/form.html"}}, 1), 0);
    auto i = [](const char* n) { return FieldDescriptor(FT_NUMERIC, 4, n); };
    auto s = [](const char* n) { return FieldDescriptor(FT_NUMERIC_SHORT, 2, n); };
    ASSERT_EQ(store.createTable(path, kClickPathDetailTable,
                                {PrimaryKeyField(), i("SESSION"), i("SUB_ID"), i("PARENT"), i("URL_ID"),
                                 i("TIME_IN"), i("TIME_OUT"), s("EXT"), s("CODE"), i("QUERY_ID"),
                                 i("SHORT_REF_ID")}),
              0);
    const Hit hits[] = {{1, 1}, {2, 3},          {3, 3}, {4, 1},
                        {5, 1}, {5, 4, true, 7}, {6, 2}, {6, 3, false, -1, true},
                        {7, 1}, {99, 3},         {-4, 3}};
    std::int32_t key = 1;
    for (const Hit& h : hits) {
        unsigned char rec[41] = {' '};
        le::PutI32(rec + 1, key++);
        le::PutI32(rec + 5, h.session);
        le::PutI32(rec + 17, h.url);
        le::PutU16(rec + 29, static_cast<std::uint16_t>((h.post ? 0x8 : 0) | (h.referrer ? 0x1 : 0)));
        le::PutI32(rec + 33, -1);
        le::PutI32(rec + 37, h.shortRef);
        ASSERT_EQ(store.insertRecord(path, kClickPathDetailTable, rec, sizeof rec), 0);
    }
    FieldList master = ClickPathMasterFields(11);
    ASSERT_EQ(store.createTable(path, kClickPathMasterTable, master), 0);
    const Session sessions[] = {{1, 5},
                                {2, 5},
                                {3, 6, 0, 1, 0, 2, 4},
                                {4, 6},
                                {5, 0, 0, 4},
                                {6, 0, 0, 1, 0, 0, 2},
                                {7, 8, 2, 1, 0x2000}};
    for (const Session& m : sessions) {
        unsigned char rec[41] = {' '};
        le::PutI32(rec + 1, m.session);
        le::PutI32(rec + 5, m.session);
        le::PutI32(rec + 13, m.cookie);
        le::PutI32(rec + 17, m.user);
        le::PutI32(rec + 25, m.firstFile);
        le::PutI32(rec + 29, m.lastFile);
        le::PutI16(rec + 37, static_cast<std::int16_t>(m.pages));
        le::PutU16(rec + 39, m.spider);
        ASSERT_EQ(store.insertRecord(path, kClickPathMasterTable, rec, sizeof rec), 0);
    }
    ASSERT_EQ(store.createIndex(path, kClickPathMasterTable, 1, true, false), 0);
    ASSERT_EQ(
        store.createTable(path, kFilesListTable, {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 32694, "IDS")}),
        0);
    const std::pair<std::int32_t, std::vector<std::int32_t>> files[] = {{2, {2, 5}}, {0x7fffffff, {99, 5}}};
    std::int32_t fileKey = 1;
    for (const auto& [count, ids] : files) {
        std::vector<unsigned char> rec(1 + 4 + 32694, 0);
        rec[0] = ' ';
        le::PutI32(rec.data() + 1, fileKey++);
        le::PutI32(rec.data() + 5, count);
        for (std::size_t k = 0; k < ids.size(); ++k)
            le::PutI32(rec.data() + 9 + 14 * k + 4, ids[k]);
        ASSERT_EQ(store.insertRecord(path, kFilesListTable, rec.data(), static_cast<int>(rec.size())), 0);
    }
    store.closeDatabase(path);
}

ConversionGoal Goal(std::int32_t type, std::string target, const Action* goal = nullptr,
                    std::string site = {}) {
    ConversionGoal g;
    g.type = type;
    g.target = std::move(target);
    g.goal = goal;
    g.siteDomain = std::move(site);
    return g;
}

std::map<std::int32_t, PpcUserSession> PaidSessions() {
    std::map<std::int32_t, PpcUserSession> out;
    for (std::int32_t s : {-1, 1, 2, 3, 4, 5, 6, 7})
        out[s].session = s;
    return out;
}

std::vector<std::int32_t> Converted(const std::map<std::int32_t, PpcUserSession>& sessions) {
    std::vector<std::int32_t> out;
    for (const auto& [s, u] : sessions)
        if (u.converted) out.push_back(s);
    return out;
}

class ConversionPass : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteStore(path);
        TheFileTypeClassifier().AddFileType("html", "PAGE");
        TheFileTypeClassifier().AddFileType("pdf", "FILE");
    }
    void TearDown() override { TheFileTypeClassifier().Clear(); }
    TempDir dir;
    std::filesystem::path path = dir / "projclp.db";
};

TEST_F(ConversionPass, GoalTypes) {
    ActionVisitXNbPages morePages(">", kActionVisitXNbPages, 3, 11);
    ActionCombineActions both(50);
    both.AddChild(ActionVisitPage("/index.html", 1));
    both.AddChild(ActionPostToPage("/shop/pay.html", 2));
    ActionCombineActions withFile(52);
    withFile.AddChild(ActionVisitPage("/dl/cat.pdf", 1));
    withFile.AddChild(ActionVisitPage("/shop/cart.html", 2));
    ActionCombineActions withReturn(51);
    withReturn.AddChild(ActionVisitPage("/index.html", 1));
    withReturn.AddChild(ActionComingBack("30", 3));
    struct Case {
        const char* name;
        ConversionGoal goal;
        std::vector<std::int32_t> converted;
    } cases[] = {
        // A later session of the cookie counts (1 through 2), an earlier one does not (4); a
        // referrer row is no visit of the page (6).
        {"page", Goal(kActionVisitPage, "/thanks.html"), {1, 2, 3}},
        {"directory", Goal(kActionVisitDirectory, "/shop/"), {5, 6}},
        // A download is looked for among the sessions' file hits.
        {"download", Goal(kActionVisitPage, "/dl/cat.pdf"), {6}},
        {"combined with a download", Goal(kActionCombineActions, "", &withFile), {6}},
        {"page count", Goal(kActionVisitXNbPages, "3", &morePages), {5}},
        {"post from a page", Goal(kActionPostPage, "/form.html", nullptr, "www.site.test"), {5}},
        {"post from a page by its full name", Goal(kActionPostPage, "http://www.site.test/form.html"), {5}},
        {"post to a page", Goal(kActionPostToPage, "/shop/pay.html"), {5}},
        {"page not posted to", Goal(kActionPostToPage, "/thanks.html"), {}},
        // Returning: the cookie's later session alone is enough; the flagged session too.
        {"coming back", Goal(kActionComingBack, "30"), {1, 3, 7}},
        {"combined", Goal(kActionCombineActions, "", &both), {5}},
        {"combined with a return", Goal(kActionCombineActions, "", &withReturn), {1, 7}},
    };
    for (const Case& c : cases) {
        auto sessions = PaidSessions();
        ScriptedMessages messages;
        EXPECT_EQ(FindConversions(path, c.goal, sessions), 0) << c.name;
        EXPECT_EQ(Converted(sessions), c.converted) << c.name;
        EXPECT_TRUE(messages.shown().empty()) << c.name;
        EXPECT_EQ(sessions.at(7).regUserNum, 2);
        EXPECT_EQ(sessions.at(5).nbPages, 4);
        EXPECT_EQ(sessions.at(-1).cookieNum, 0); // no row: the record stays as it was
    }
}

TEST_F(ConversionPass, TypesItCannotEvaluateMarkNothing) {
    for (std::int32_t type : {6, 8, 9, 12, 14, 18, 19}) {
        auto sessions = PaidSessions();
        EXPECT_EQ(FindConversions(path, Goal(type, "/thanks.html"), sessions), 0) << type;
        EXPECT_TRUE(Converted(sessions).empty()) << type;
        EXPECT_EQ(sessions.at(1).cookieNum, 5);
    }
}

TEST_F(ConversionPass, StopsEarlyWithEveryFlagCleared) {
    auto sessions = PaidSessions();
    sessions.at(3).converted = true;
    EXPECT_EQ(FindConversions(path, Goal(kActionVisitPage, "/missing.html"), sessions), -1);
    EXPECT_EQ(
        FindConversions(path, Goal(kActionPostPage, "/nowhere.html", nullptr, "www.site.test"), sessions),
        -1);
    EXPECT_TRUE(Converted(sessions).empty());

    ScriptedMessages messages;
    EXPECT_EQ(FindConversions(dir / "none.db", Goal(kActionComingBack, "30"), sessions), -1);
    EXPECT_TRUE(messages.Saw("cannot open database"));

    // Hits too short for the fields the pass reads: it stops rather than read past them.
    const auto shortHits = dir / "short.db";
    {
        DBInterface store;
        ASSERT_EQ(store.createDatabase(shortHits), 0);
        ASSERT_EQ(store.openDatabase(shortHits), 0);
        ASSERT_EQ(AppendNumberedTexts(store, shortHits, kPagesTable, {{3, "/thanks.html"}}, 1), 0);
        ASSERT_EQ(store.createTable(shortHits, kClickPathDetailTable,
                                    {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "SESSION")}),
                  0);
        unsigned char hit[9] = {' '};
        le::PutI32(hit + 1, 1);
        le::PutI32(hit + 5, 3);
        ASSERT_EQ(store.insertRecord(shortHits, kClickPathDetailTable, hit, sizeof hit), 0);
        ASSERT_EQ(store.createTable(shortHits, kClickPathMasterTable, ClickPathMasterFields(11)), 0);
        unsigned char master[41] = {' '};
        le::PutI32(master + 1, 3);
        le::PutI32(master + 5, 3);
        ASSERT_EQ(store.insertRecord(shortHits, kClickPathMasterTable, master, sizeof master), 0);
        ASSERT_EQ(store.createIndex(shortHits, kClickPathMasterTable, 1, true, false), 0);
        store.closeDatabase(shortHits);
    }
    EXPECT_EQ(FindConversions(shortHits, Goal(kActionVisitPage, "/thanks.html"), sessions), -1);
    EXPECT_TRUE(Converted(sessions).empty());

    // The index of the sessions cannot be read: the pass ends with -1, the program goes on.
    const auto index = DBInterface::indexFileFor(path, kClickPathMasterTable);
    ASSERT_TRUE(std::filesystem::exists(index)) << index;
    std::filesystem::resize_file(index, 3);
    sessions = PaidSessions();
    EXPECT_EQ(FindConversions(path, Goal(kActionVisitPage, "/thanks.html"), sessions), -1);
    EXPECT_TRUE(messages.Saw("getConversions::error cannot find user"));
    EXPECT_TRUE(Converted(sessions).empty());
}

} // namespace
} // namespace quarn
