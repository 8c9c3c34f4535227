#include "config/ProjectSettingTables.h"

#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

using test::OpenFresh;
using test::ScriptedMessages;
using test::StoredText;
using test::TempDir;

// A desktop keyring stand-in: keeps what it is given unless told to refuse.
class FakeKeyring final : public SecretStore {
  public:
    bool refuse = false;
    std::map<std::string, std::u16string> kept;
    bool Store(const std::string& key, const std::u16string& secret) override {
        if (refuse) return false;
        kept[key] = secret;
        return true;
    }
    std::optional<std::u16string> Load(const std::string& key) override {
        if (refuse || !kept.contains(key)) return std::nullopt;
        return kept[key];
    }
    bool Remove(const std::string& key) override { return !refuse && kept.erase(key) > 0; }
};

class ScriptedEditor final : public InternalSearchEngineEditor {
  public:
    bool save = true;
    InternalSearchEngine result;
    int shown = 0;
    bool Edit(InternalSearchEngine& values) override {
        ++shown;
        if (save) values = result;
        return save;
    }
};

// Every byte of the files SQLite keeps for path (the database and any journal beside it).
std::string AllBytes(const std::filesystem::path& path) {
    std::string bytes;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
        if (e.path().filename().string().starts_with(path.filename().string()))
            bytes += test::ReadFileBytes(e.path());
    return bytes;
}

struct Project {
    TempDir dir;
    std::filesystem::path path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
};

TEST(ProjectListsTest, CustomReportRoundTripsFromTheFirstSave) {
    Project p;
    CustReportSettings s;
    EXPECT_FALSE(LoadCustReport(p.slot, p.path, s)); // no table yet
    s = {"2026/01/01", "2026/01/31", 3, "o'brien"};
    SaveCustReport(p.slot, p.path, s, false);
    CustReportSettings back;
    ASSERT_TRUE(LoadCustReport(p.slot, p.path, back));
    EXPECT_EQ(back.date1, "2026/01/01");
    EXPECT_EQ(back.date2, "2026/01/31");
    EXPECT_EQ(back.cond, 3); // the chosen condition, also on the save that creates the table
    EXPECT_EQ(back.target, "o'brien");

    s.cond = 5;
    SaveCustReport(p.slot, p.path, s, true);
    ASSERT_TRUE(LoadCustReport(p.slot, p.path, back));
    EXPECT_EQ(back.cond, 5);

    DatabaseSlot none;
    EXPECT_FALSE(LoadCustReport(none, p.path, back));
}

TEST(ProjectListsTest, InternalSearchEngineIsSavedOnlyWhenTheDialogSaves) {
    Project p;
    InternalSearchEngine s;
    EXPECT_FALSE(LoadInternalSearchEngine(p.slot, p.path, s));
    ScriptedEditor editor;
    editor.save = false;
    SaveInternalSearchEngine(p.slot, p.path, s, false, editor);
    EXPECT_EQ(editor.shown, 1);
    EXPECT_FALSE(LoadInternalSearchEngine(p.slot, p.path, s)) << "nothing written";

    editor.save = true;
    editor.result = {"/search.php", "q=", "query=", "+", 1};
    SaveInternalSearchEngine(p.slot, p.path, s, false, editor);
    EXPECT_EQ(s.location, "/search.php"); // read back after the save
    InternalSearchEngine back;
    ASSERT_TRUE(LoadInternalSearchEngine(p.slot, p.path, back));
    EXPECT_EQ(back.location, "/search.php");
    EXPECT_EQ(back.cond, "q=");
    EXPECT_EQ(back.cond2, "query=");
    EXPECT_EQ(back.sep, "+");
    EXPECT_EQ(back.link, 1);
}

TEST(ProjectListsTest, QueryNamesSplitAtEveryComma) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"sid", {"sid"}}, {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"", {""}}, {"a,", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitQueryNames(c.text), c.names) << c.text;
}

TEST(ProjectListsTest, QueryListsRoundTripAndOnlyOneIsWritten) {
    Project p;
    QueryLists lists;
    EXPECT_FALSE(LoadQueryExt(p.slot, p.path, lists));
    lists.discard = {{"/a.php", {"sid", "", "x"}}, {"/b.php", {"t"}}};
    lists.keep = {{"/c.php", {"id"}}};
    ASSERT_TRUE(SaveQueryExt(p.slot, p.path, lists));
    QueryLists back;
    ASSERT_TRUE(LoadQueryExt(p.slot, p.path, back));
    EXPECT_EQ(back.discard, lists.discard);
    EXPECT_TRUE(back.keep.empty());

    lists.discard.clear();
    ASSERT_TRUE(SaveQueryExt(p.slot, p.path, lists));
    ASSERT_TRUE(LoadQueryExt(p.slot, p.path, back));
    EXPECT_TRUE(back.discard.empty());
    EXPECT_EQ(back.keep, lists.keep);

    // Any type but "0" is a keep list; the first row of a page wins.
    p.slot->Execute("DELETE FROM QueryExt");
    p.slot->Execute("INSERT INTO QueryExt VALUES ('x', '/d', 'a'), ('7', '/e', 'b'), ('7', '/e', 'c')");
    ASSERT_TRUE(LoadQueryExt(p.slot, p.path, back));
    EXPECT_EQ(back.discard, (QueryExtensionList{{"/d", {"a"}}}));
    EXPECT_EQ(back.keep, (QueryExtensionList{{"/e", {"b"}}}));
}

TEST(ProjectListsTest, FtpPasswordGoesToTheKeyringNeverToTheFile) {
    Project p;
    FakeKeyring keyring;
    const std::string key = FtpPasswordKey("shop");
    FtpSettings s;
    s.remoteSite = u"ftp.example.com";
    s.userName = u"logs";
    s.password = u"Sup3rSecretPw";
    s.remoteDir = u"/var/log";
    s.port = 2121;
    s.firewall = 1;
    s.remoteFile = u"access*.log";
    s.localDir = u"/home/u/l\u00f6gs";
    ASSERT_TRUE(SaveFtpParams(p.slot, p.path, s, keyring, key));
    s.remoteDir = u"/var/log/web";
    ASSERT_TRUE(SaveFtpParams(p.slot, p.path, s, keyring, key)); // the update path
    p.slot->Close();
    EXPECT_EQ(AllBytes(p.path).find("Sup3rSecretPw"), std::string::npos);
    EXPECT_EQ(StoredText(p.path, "FTPParams", "pwd"), " ");
    EXPECT_EQ(keyring.kept.at(key), u"Sup3rSecretPw");

    FtpSettings back;
    ASSERT_TRUE(LoadFtpParams(p.slot, p.path, back, keyring, key));
    EXPECT_EQ(back, s);

    // Another keyring (another machine) gives the settings without the password.
    FakeKeyring empty;
    ASSERT_TRUE(LoadFtpParams(p.slot, p.path, back, empty, key));
    EXPECT_EQ(back.remoteSite, u"ftp.example.com");
    EXPECT_EQ(back.password, u"");
}

TEST(ProjectListsTest, EmptyFtpTextsAreStoredAsOneBlank) {
    Project p;
    FakeKeyring keyring;
    FtpSettings s;
    s.remoteSite = u"host";
    ASSERT_TRUE(SaveFtpParams(p.slot, p.path, s, keyring, "k"));
    EXPECT_EQ(s.password, u" ");
    EXPECT_EQ(s.userName, u" ");
    EXPECT_EQ(s.localDir, u" ");
    EXPECT_EQ(StoredText(p.path, "FTPParams", "user_name"), " ");
    FtpSettings back;
    ASSERT_TRUE(LoadFtpParams(p.slot, p.path, back, keyring, "k"));
    EXPECT_EQ(back.password, u" ");
}

TEST(ProjectListsTest, ClearPasswordOfAnOlderDatabaseMovesToTheKeyring) {
    Project p;
    p.slot->Execute("CREATE TABLE FTPParams (remote_site Text(80), user_name Text(50), pwd Text(50), "
                    "remote_dir Text(120), "
                    "port Integer, firewall Integer, remote_file Text(50), local_dir Text(120))");
    p.slot->Execute("INSERT INTO FTPParams VALUES ('h', 'u', 'OldClearPw99', '/', 21, 0, '*.log', 'NULL')");
    FakeKeyring keyring;
    FtpSettings s;
    ASSERT_TRUE(LoadFtpParams(p.slot, p.path, s, keyring, "k"));
    EXPECT_EQ(s.password, u"OldClearPw99");
    EXPECT_EQ(s.localDir, u"");
    EXPECT_EQ(keyring.kept.at("k"), u"OldClearPw99");
    p.slot->Close();
    EXPECT_EQ(AllBytes(p.path).find("OldClearPw99"), std::string::npos);
}

TEST(ProjectListsTest, WithoutKeyringThePasswordLastsTheSessionAndThatIsSaidOnce) {
    FakeKeyring refusing;
    refusing.refuse = true;
    for (SecretStore* keyring : {static_cast<SecretStore*>(&refusing), static_cast<SecretStore*>(nullptr)}) {
        ScriptedMessages messages;
        KeyringWithSessionFallback secrets(keyring);
        EXPECT_TRUE(secrets.Store("a", u"one"));
        EXPECT_TRUE(secrets.Store("b", u"two"));
        EXPECT_EQ(secrets.Load("a"), u"one");
        EXPECT_EQ(secrets.Load("b"), u"two");
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, kNoKeyringMessage);
        EXPECT_TRUE(secrets.Remove("a"));
        EXPECT_EQ(secrets.Load("a"), std::nullopt);
    }
    ScriptedMessages messages;
    FakeKeyring working;
    KeyringWithSessionFallback secrets(&working);
    EXPECT_TRUE(secrets.Store("a", u"one"));
    EXPECT_EQ(working.kept.at("a"), u"one");
    EXPECT_EQ(secrets.Load("a"), u"one");
    EXPECT_TRUE(messages.shown().empty());
}

TEST(ProjectListsTest, OtherPaidSourcesRoundTrip) {
    Project p;
    OtherPpcSources doc;
    EXPECT_FALSE(LoadOtherPPCSources(p.slot, p.path, doc));
    EXPECT_FALSE(doc.loaded);
    const std::vector<OtherPpcSource> rows = {{"Partner", "banner", "?src=p1"},
                                              {"Mail", "newsletter", "utm=nl"}};
    ASSERT_TRUE(SaveOtherPPCSources(p.slot, p.path, rows, doc));
    EXPECT_EQ(doc.rows, rows);
    EXPECT_TRUE(doc.loaded);
    ASSERT_TRUE(SaveOtherPPCSources(p.slot, p.path, {}, doc));
    EXPECT_TRUE(doc.rows.empty());
    EXPECT_FALSE(doc.loaded);
}

TEST(ProjectListsTest, VirtualHostsRoundTripAndTheTableIsMadeOnlyForTheOwnProject) {
    Project p;
    const auto other = p.dir / "other.mdb";
    EnsureProjectDatabase(other);
    // Databases of older templates lack the table.
    for (const auto& path : {p.path, other}) {
        SettingsDatabase db;
        db.Open(path);
        db.Execute("DROP TABLE list_vhosts");
    }
    VirtualHostMap hosts = {{"stale", "x"}};
    ASSERT_TRUE(LoadVirtualHostsFrom(other, hosts));
    EXPECT_TRUE(hosts.empty());
    {
        SettingsDatabase db;
        db.Open(other);
        EXPECT_FALSE(db.TableExists("list_vhosts"));
    }
    ASSERT_TRUE(LoadVirtualHosts(p.slot, p.path, hosts));
    EXPECT_TRUE(p.slot->TableExists("list_vhosts"));

    const VirtualHostMap saved = {{"a.example", "/a"}, {"b.example", "/b"}};
    SaveVirtualHosts(p.slot, p.path, saved);
    ASSERT_TRUE(LoadVirtualHosts(p.slot, p.path, hosts));
    EXPECT_EQ(hosts, saved);

    SaveVirtualHostsTo(other, saved);
    ASSERT_TRUE(LoadVirtualHostsFrom(other, hosts));
    EXPECT_EQ(hosts, saved);
}

TEST(ProjectListsTest, FailingListSaveKeepsTheOldRows) {
    Project p;
    const VirtualHostMap saved = {{"a.example", "/a"}};
    SaveVirtualHosts(p.slot, p.path, saved);
    p.slot->Execute("CREATE TRIGGER refuse BEFORE INSERT ON list_vhosts WHEN NEW.vhost = 'bad' BEGIN "
                    "SELECT RAISE(ABORT, 'refused'); END");
    ScriptedMessages messages;
    SaveVirtualHosts(p.slot, p.path, {{"bad", "/x"}, {"c.example", "/c"}});
    EXPECT_EQ(messages.shown().size(), 1u);
    VirtualHostMap hosts;
    ASSERT_TRUE(LoadVirtualHosts(p.slot, p.path, hosts));
    EXPECT_EQ(hosts, saved);
}

} // namespace
} // namespace quarn
