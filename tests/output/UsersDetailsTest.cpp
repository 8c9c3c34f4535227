#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "output/UsersDetails.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"
#include "util/IPV6sorter.h"
#include "visitors/IdentityQueries.h"

namespace fs = std::filesystem;

namespace quarn::test {
namespace {

std::int32_t At(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
    return DateToSeconds(t);
}

TEST(UsersDetails, SplitLineReadsFieldsAsTheFileHasThem) {
    using T = std::vector<int>;
    const std::string moment = std::to_string(At(2009, 3, 7, 18, 5, 9));
    struct Case {
        const char* line;
        char separator;
        T types;
        bool ok;
        std::vector<std::string> fields;
        const char* error;
    } cases[] = {
        {"4711;\"Smith; John\"", ';', {1, 6, 6}, true, {"4711", "Smith", " John\""}, ""},
        {"4711;a1b2;", ';', {1, 2}, false, {}, " Nb fields in the header:2 Nb fields in the current line:3"},
        {"4711;a1b2;", ';', {1, 2, 6}, true, {"4711", "a1b2", ""}, ""},
        {"1\t2009/03/07 18:05:09", '\t', {1, 5}, true, {"1", moment}, ""},
        {"1,2009-03-07T18:05:09", ',', {1, 5}, true, {"1", moment}, ""},
        {"1,09/03/07 18:05:09", ',', {1, 5}, false, {}, "Wrong date format: 09/03/07 18:05:09"},
        {"1,2009/13/07 18:05:09", ',', {1, 5}, false, {}, "Wrong date format: 2009/13/07 18:05:09"},
        {"1,2009/03/07", ',', {1, 5}, false, {}, "Wrong date format: 2009/03/07"},
        {"1,", ',', {1, 5}, true, {"1", ""}, ""},
        {"", ',', {6}, true, {""}, ""},
        {"", ',', {1, 6}, false, {}, " Nb fields in the header:2 Nb fields in the current line:1"},
        {"a,b,c", ',', {1, 6}, false, {}, " Nb fields in the header:2 Nb fields in the current line:3"},
        {"a,\"b\"\"c\"", ',', {1, 6}, true, {"a", "bc"}, ""},
        {"a,b\"c", ',', {1, 6}, true, {"a", "b\"c"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> fields;
        std::string error;
        EXPECT_EQ(SplitLine(c.line, c.separator, c.types, fields, error), c.ok);
        if (c.ok)
            EXPECT_EQ(fields, c.fields);
        else
            EXPECT_EQ(error, c.error);
    }
    // The header: a final separator adds no field.
    EXPECT_EQ(SplitHeader("USER_ID;COOKIE;", ';'), (std::vector<std::string>{"USER_ID", "COOKIE"}));
    EXPECT_EQ(SplitHeader("USER_ID;COOKIE", ';').size(), 2u);
}

TEST(UsersDetails, TypeHeaderTakesTheFirstKeywordOfItsList) {
    struct Case {
        std::vector<std::string> header;
        bool ok;
        std::vector<int> types;
        const char* error;
    } cases[] = {
        {{"USER_ID_NUMBER", "IP_NUMBER", "AUTH_TIME", "COOKIE", "IP", "TIME", "YES/NO", "STR_TYPE"},
         true,
         {1, 7, 3, 2, 4, 5, 8, 6},
         ""},
        {{"USER_ID", "EMAIL"}, false, {}, "Error in the file header:EMAIL"},
        {{"user_id"}, false, {}, "Error in the file header:user_id"},
    };
    for (const Case& c : cases) {
        std::vector<int> types;
        std::string error;
        EXPECT_EQ(TypeHeader(c.header, types, error), c.ok);
        if (c.ok)
            EXPECT_EQ(types, c.types);
        else
            EXPECT_EQ(error, c.error);
    }
}

// A click-path store with the sessions' first hits, cookies and registered users.
struct Session {
    std::int32_t firstDate;
    std::uint32_t ip;
    std::int32_t cookie, user;
};

void WriteStore(const fs::path& path, const std::vector<Session>& sessions) {
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    const FieldList fields = ClickPathMasterFields(11);
    ASSERT_EQ(store.createTable(path, kClickPathMasterTable, fields), 0);
    std::int32_t key = 1;
    for (const Session& x : sessions) {
        unsigned char rec[1 + 40] = {' '};
        const std::int32_t v[] = {key, key - 1, 0,          x.cookie, x.user, static_cast<std::int32_t>(x.ip),
                                  0,   0,       x.firstDate};
        for (int k = 0; k < 9; ++k)
            le::PutI32(rec + 1 + 4 * k, v[k]);
        ++key;
        ASSERT_EQ(store.insertRecord(path, kClickPathMasterTable, rec, sizeof rec), 0);
    }
    const LookupTableLayout cookies{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};
    ASSERT_EQ(AppendNumberedTexts(store, path, cookies, {{1, "cookie-one"}, {2, "cookie-two"}}, 1), 0);
    ASSERT_EQ(AppendNumberedTexts(store, path, kRegUsersTable, {{1, "alice"}}, 1), 0);
    store.closeDatabase(path);
}

constexpr std::uint32_t kAddress = (192u << 24) | (168u << 16) | (1u << 8) | 20u;

class UsersImport : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(project);
        WriteStore(clp, {{At(2009, 3, 7, 17, 35, 9), kAddress, 1, 0},
                         {At(2009, 3, 7, 18, 15, 9), kAddress + 1, 2, 1},
                         {At(2009, 3, 7, 18, 15, 9), kAddress, 2, 1}});
    }
    UsersImportRequest Request(const std::string& name, const std::string& text, char separator = '\t') {
        const fs::path file = dir.path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return {file, separator, db, clp, project};
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Files() {
        const UsersDetailsFiles f(db);
        return {Read(f.UserIdsPath()), Read(f.CookieUserIdsPath()), Read(f.AuthUserIdsPath()),
                Read(f.MainTablePath())};
    }
    UsersImportResult Import(const UsersImportRequest& r) {
        UsersImportProgress progress;
        return ImportUsers(r, progress);
    }

    ScriptedMessages messages;
    TempDir dir;
    fs::path project = dir.path() / "project";
    fs::path clp = project / "clp.db";
    fs::path db = dir.path() / "db";
};

TEST_F(UsersImport, MatchVisitorTakesTheFirstSessionOfTheAddressInItsWindow) {
    DBInterface store;
    ASSERT_EQ(store.openDatabase(clp), 0);
    VisitorStarts starts;
    ASSERT_TRUE(starts.Load(store, clp));
    IPV6sorter ipv6(project, false);
    const std::int32_t t = At(2009, 3, 7, 18, 5, 9);
    struct Case {
        std::int32_t time;
        const char* address;
        bool found;
        std::int32_t cookie, user;
    } cases[] = {
        // The sessions of the address start at t - 1800 and t + 600.
        {t, "192.168.1.20", true, 1, 0},         // both ends in: the first one wins
        {t + 1, "192.168.1.20", true, 2, 1},     // the first 1 second before the window
        {t - 2400, "192.168.1.20", true, 1, 0},  // the first at the window's late end
        {t - 2401, "192.168.1.20", false, 0, 0}, // 1 second beyond it
        {t + 2400, "192.168.1.20", true, 2, 1},  {t + 2401, "192.168.1.20", false, 0, 0},
        {t, "192.168.1.22", false, 0, 0},        {t, "2001:db8::1", false, 0, 0},
        {t, "not an address", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.time - t));
        std::int32_t cookie = 0, user = 0;
        EXPECT_EQ(starts.MatchVisitor(c.time, c.address, ipv6, cookie, user), c.found);
        EXPECT_EQ(cookie, c.cookie);
        EXPECT_EQ(user, c.user);
    }
    EXPECT_FALSE(fs::exists(project / "ipv6")) << "an unknown IPv6 address is not numbered";
}

TEST_F(UsersImport, TwoImportsMergeAsTheirHeadersSay) {
    const auto first = Import(Request("a.txt", "USER_ID\tCOOKIE\tAUTH\tSTRING\n"
                                               "u1\tck-a\t\tfirst\n"
                                               "u2\tck-b\tbob\tsecond\n"
                                               "u1\tck-c\t\tduplicate\n"
                                               "u3\t\t\tnobody\n"));
    ASSERT_TRUE(first.completed);
    EXPECT_EQ(first.lines, 4);
    EXPECT_EQ(first.messages, std::vector<std::string>{"Cannot assign cookie"});
    const UsersDetailsFiles f(db);
    EXPECT_EQ(Read(f.UserIdsPath()), "u1,\"ck-a,ck-c\",\"\"\nu2,\"ck-b\",\"bob\"\n");
    EXPECT_EQ(Read(f.CookieUserIdsPath()), "ck-a,u1\nck-b,u2\nck-c,u1\n");
    EXPECT_EQ(Read(f.AuthUserIdsPath()), "bob,u2\n");
    for (const fs::path& p :
         {f.UserIdsPath(), f.CookieUserIdsPath(), f.AuthUserIdsPath(), f.MainTablePath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
    }

    // The same header: stored rows win, new identity pairs win, the user ids accumulate.
    ASSERT_TRUE(Import(Request("b.txt", "USER_ID\tCOOKIE\tAUTH\tSTRING\n"
                                        "u1\tck-z\t\tchanged\n"
                                        "u9\tck-b\t\tninth\n"))
                    .completed);
    UserDetailsMap details;
    std::vector<std::string> header;
    f.ReadMainTable(details, header, true);
    EXPECT_EQ(header, (std::vector<std::string>{"USER_ID", "COOKIE", "AUTH", "STRING"}));
    ASSERT_EQ(details.size(), 4u);
    EXPECT_EQ(details.at("u1")[3], "first");
    EXPECT_EQ(details.at("u9")[3], "ninth");
    IdentityUserMap cookies;
    f.ReadCookieUserIds(cookies);
    EXPECT_EQ(cookies.at("ck-b"), "u9");
    EXPECT_EQ(cookies.at("ck-a"), "u1");
    UserIdMap users;
    f.ReadUserIds(users);
    EXPECT_EQ(users.size(), 3u);
    EXPECT_EQ(users.at("u1").cookies, (std::set<std::string>{"ck-a", "ck-c", "ck-z"}));

    // A changed header drops the stored rows; ';' files still give a tab-separated table, keyed
    // by the USER_ID column wherever it stands.
    ASSERT_TRUE(Import(Request("c.txt", "STRING;COOKIE;USER_ID\n\"a\tb\";ck-q;u7\n", ';')).completed);
    details.clear();
    header.clear();
    f.ReadMainTable(details, header, true);
    EXPECT_EQ(header, (std::vector<std::string>{"STRING", "COOKIE", "USER_ID"}));
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details.at("u7"), (std::vector<std::string>{"a b", "ck-q", "u7"}));
    users.clear();
    f.ReadUserIds(users);
    EXPECT_EQ(users.size(), 4u);
}

TEST_F(UsersImport, AddressesAndTimesFindTheirVisitors) {
    const auto r = Import(Request("t.txt",
                                  "USER_ID,COOKIE,AUTH,IP,TIME\n"
                                  "u1,,,192.168.1.20,2009/03/07 18:05:09\n"
                                  "u2,,,192.168.1.21,2009/03/07 18:05:09\n"
                                  "u3,,,10.0.0.9,2009/03/07 18:05:09\n",
                                  ','));
    ASSERT_TRUE(r.completed);
    const UsersDetailsFiles f(db);
    EXPECT_EQ(Read(f.CookieUserIdsPath()), "cookie-one,u1\ncookie-two,u2\n");
    EXPECT_EQ(Read(f.AuthUserIdsPath()), "alice,u2\n");
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{"Cannot assign a cookie/reg number for:10.0.0.9 at 2009/3/7 18:5:9",
                                        "Cannot assign cookie"}));
    EXPECT_FALSE(fs::exists(DBInterface::indexFolderFor(clp) / "CLPATH_MASTER_users"));
}

TEST_F(UsersImport, ARefusedImportChangesNoFile) {
    ASSERT_TRUE(Import(Request("a.txt", "USER_ID\tCOOKIE\nu1\tck-a\n")).completed);
    const auto before = Files();
    struct Case {
        const char* name;
        std::string text;
        bool store;
        const char* message;
    } cases[] = {
        {"bad-line", "USER_ID\tCOOKIE\nu2\tck-b\nu3\n", true, "error on line 3 Nb fields in the header:2"},
        {"bad-time", "USER_ID\tTIME\nu2\t2009\n", true, "error on line 2Wrong date format: 2009"},
        {"bad-header", "USER_ID\tEMAIL\nu2\tx\n", true, "Error in the file header:EMAIL"},
        {"", "", true, "Invalid file name:"},
        {"no-store", "USER_ID\tCOOKIE\nu2\tck-b\n", false,
         "You need to scan your log file(s) before to use this option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.Clear();
        UsersImportRequest request = Request(c.name[0] ? c.name : "x", c.text);
        if (!c.name[0]) request.file = dir.path() / "missing.txt";
        if (!c.store) request.clickPathStore = project / "none.db";
        EXPECT_FALSE(Import(request).completed);
        EXPECT_TRUE(messages.Saw(c.message));
        EXPECT_EQ(Files(), before);
    }
    // Cancel before the rows.
    UsersImportProgress progress;
    progress.cancel = true;
    EXPECT_FALSE(ImportUsers(Request("y", "USER_ID\tCOOKIE\nu5\tck-e\n"), progress).completed);
    EXPECT_EQ(Files(), before);
    // A file without identity columns imports nothing and still completes.
    EXPECT_TRUE(Import(Request("z", "USER_ID\tSTRING\nu5\tx\n")).completed);
}

TEST_F(UsersImport, AFileThatCannotBeWrittenLeavesTheOtherThreeAsTheyWere) {
    ASSERT_TRUE(Import(Request("a.txt", "USER_ID\tCOOKIE\nu1\tck-a\n")).completed);
    const UsersDetailsFiles f(db);
    const auto before = Files();
    // The last of the four cannot be replaced: a folder stands where the main table goes.
    fs::remove(f.MainTablePath());
    fs::create_directories(f.MainTablePath() / "held");
    EXPECT_FALSE(Import(Request("b.txt", "USER_ID\tCOOKIE\nu2\tck-b\n")).completed);
    EXPECT_TRUE(messages.Saw("Cannot write the users' details files"));
    EXPECT_EQ(Read(f.UserIdsPath()), before[0]);
    EXPECT_EQ(Read(f.CookieUserIdsPath()), before[1]);
    EXPECT_EQ(Read(f.AuthUserIdsPath()), before[2]);
}

} // namespace
} // namespace quarn::test
