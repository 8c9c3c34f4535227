// The global settings' checks and merges without windows.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ReadOnlyDatabase.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "app/ProjectSetup.h"

namespace quarn {
namespace {

TEST(GlobalConfigQueryPolicy, OpeningSelectionFollowsTheLists) {
    const QueryExtensionList some{{"*", {"sid"}}};
    struct Case {
        int policy;
        bool discard, keep;
        int position;
    } cases[] = {{1, false, false, 0}, {0, false, false, 1}, {2, false, false, 2},
                 {0, true, false, 2},  {1, false, true, 3},  {2, true, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.policy << c.discard << c.keep);
        QueryLists lists;
        if (c.discard) lists.discard = some;
        if (c.keep) lists.keep = some;
        EXPECT_EQ(SetupQueryChoiceOfPolicy(c.policy, lists), c.position);
    }
}

TEST(GlobalConfigQueryPolicy, ChoicesFollowTheEditedLists) {
    const QueryExtensionList some{{"*", {"sid"}}}, none;
    struct Case {
        const char* name;
        int position;
        bool discard, keep;               // the lists before
        const QueryExtensionList* edited; // what the list dialog handed back
        int shown, policy;
        bool discardAfter, keepAfter, saved;
    } cases[] = {
        {"discard list emptied, keep empty", 2, true, false, &none, 0, 1, false, false, true},
        {"discard list unchanged", 2, false, true, nullptr, 3, 3, false, true, false},
        {"new discard list drops the keep list", 2, false, true, &some, 2, 2, true, false, true},
        {"keep chosen, discard list stays", 3, true, false, nullptr, 2, 2, true, false, false},
        {"keep list filled", 3, false, false, &some, 3, 3, false, true, true},
        {"plain choice empties both", 1, true, true, nullptr, 1, 0, false, false, true},
        {"plain choice without lists", 0, false, false, nullptr, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryLists lists;
        if (c.discard) lists.discard = some;
        if (c.keep) lists.keep = some;
        const SetupQueryOutcome out = ApplySetupQueryChoice(c.position, lists, c.edited);
        EXPECT_EQ(out.position, c.shown);
        EXPECT_EQ(out.policy, c.policy);
        EXPECT_EQ(out.listsChanged, c.saved);
        EXPECT_EQ(!lists.discard.empty(), c.discardAfter);
        EXPECT_EQ(!lists.keep.empty(), c.keepAfter);
    }
}

TEST(GlobalConfigEngines, KeywordSplit) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {{"q=", "q=", ""},         {"q= p=", "q=", "p="}, {"q=+p=", "q=", "p="},
                 {"q= p= r=", "q=", "r="}, {"+p=", "", "p="},     {"query+qt", "query", "qt"},
                 {"  q= ", "q=", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [first, second] = SplitKeywordText(c.text);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(GlobalConfigEngines, ChangeTestAndSimilarNames) {
    std::vector<SearchEngineDef> engines(2);
    engines[0].name = "google";
    engines[0].pattern = "google.";
    engines[1].name = "Yahoo Search";
    engines[1].pattern = "search.yahoo";
    std::vector<SearchEngineEntry> rows = EngineRows(engines);
    EXPECT_FALSE(EnginesChanged(rows, engines));
    rows[1].listed = false; // the language filter alone
    EXPECT_FALSE(EnginesChanged(rows, engines));
    rows[1].param2 = "p="; // not compared
    EXPECT_FALSE(EnginesChanged(rows, engines));
    rows[1].enabled = false;
    EXPECT_TRUE(EnginesChanged(rows, engines));
    rows = EngineRows(engines);
    rows.push_back(rows[0]);
    EXPECT_TRUE(EnginesChanged(rows, engines));

    rows = EngineRows(engines);
    EXPECT_EQ(SimilarEngine(rows, "Yahoo", false), 1); // the existing name contains it
    EXPECT_EQ(SimilarEngine(rows, "Yahoo Search Japan", false), 1);
    EXPECT_EQ(SimilarEngine(rows, "Yahoo Search Japan", true), -1);
    EXPECT_EQ(SimilarEngine(rows, "google.fr", false), -1); // "google" itself never counts as similar
    EXPECT_EQ(SimilarEngine(rows, "Bing", false), -1);
    EXPECT_TRUE(IsCountryGoogle("Google.fr"));
    EXPECT_FALSE(IsCountryGoogle("google.com"));
    EXPECT_FALSE(IsCountryGoogle("googlebot"));
}

TEST(GlobalConfigAddresses, ReusableAddressTemplates) {
    struct Case {
        const char* text;
        bool accepted;
        const char* message;
    } cases[] = {
        {"152.163.*", true, ""},
        {"152.163.12.*", true, ""},
        {"152.163.* 205.188.*", true, ""},
        {"205.188.1-205.188.2", true, ""},
        {"152.163.", false, "152.163. is not a valid IP format!"},
        {"152*", false, "152* is not a valid IP format!"},
        {"152.16x", false, "152.16x is not a valid IP format!"},
        {"10.1.2.3", false, kReusableTemplateMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message;
        EXPECT_EQ(CheckReusableAddress(c.text, message), c.accepted);
        EXPECT_EQ(message, c.message);
    }
}

TEST(GlobalConfigAddresses, SpiderAddressRepair) {
    struct Case {
        const char* text;
        bool accepted;
        const char* stored;
    } cases[] = {
        {"192.0.2.1", true, "192.0.2.1"},
        {"122.13.*", true, "122.13.*"},
        {"2001:db8::1", true, "2001:db8:*:*:*:*:*:1"},
        {"2001:db8::*", true, "2001:db8:*:*:*:*:*:*"},
        {"2001:db8:0:0:0:0:0:1", true, "2001:db8:0:0:0:0:0:1"},
        {"1:2:3:4:5:6:7::8", false, "1:2:3:4:5:6:7::8"},
        {"999.1.1.1", false, "999.1.1.1"},
        {"example", false, "example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string address = c.text, message;
        EXPECT_EQ(CheckSpiderAddress(address, message), c.accepted);
        EXPECT_EQ(address, c.stored);
        if (!c.accepted)
            EXPECT_EQ(message.rfind(std::string(c.text) + " is not a valid IP address.", 0), 0u) << message;
    }
}

TEST(GlobalConfigSettings, TimeOutAndCookieParameters) {
    EXPECT_EQ(SessionTimeoutSeconds("90"), 5400);
    EXPECT_EQ(SessionTimeoutSeconds(""), 0);
    EXPECT_EQ(SessionTimeoutSeconds("35791394"), 35791394 * 60);
    EXPECT_FALSE(SessionTimeoutSeconds("35791395"));
    EXPECT_FALSE(SessionTimeoutSeconds("99999999999999999999999"));

    struct Case {
        const char* name;
        CookieParamsInput input;
        int mode;
        const char* field1;
        int field2;
    } cases[] = {
        {"utma chosen", {".", "1", "", "", true}, 3, ".", 1},
        {"token", {"-", "2", "6", "3", false}, 1, "-", 2},
        {"segment", {"", "", "6", "3", false}, 2, "6", 3},
        {"nothing typed keeps the values", {".", "", "", "3", false}, 0, "old", 7},
        {"occurrence without digits", {".", "x", "", "", false}, 1, ".", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings s;
        s.specCookField1 = "old";
        s.specCookField2 = 7;
        ApplyCookieParams(c.input, s);
        EXPECT_EQ(s.specCookMode, c.mode);
        EXPECT_EQ(s.specCookField1, c.field1);
        EXPECT_EQ(s.specCookField2, c.field2);
    }
}

TEST(GlobalConfigQueryLists, AddReplacesAPageEntry) {
    QueryExtensionList list;
    std::string message;
    ASSERT_TRUE(AddQueryNames(list, "/Shop/Cart.asp", "ID,Sess=", message));
    EXPECT_EQ(list, (QueryExtensionList{{"/shop/cart.asp", {"id", "sess"}}}));
    ASSERT_TRUE(AddQueryNames(list, "/p", "a,b=", message));
    ASSERT_TRUE(AddQueryNames(list, "/p", "a=,b", message));
    EXPECT_EQ(list["/p"], (std::vector<std::string>{"a=", "b"}));
    ASSERT_TRUE(AddQueryNames(list, kAllPagesText, "sess", message));
    EXPECT_EQ(list["*"], (std::vector<std::string>{"sess"}));
    EXPECT_EQ(QueryPageText("*"), kAllPagesText);
    EXPECT_FALSE(AddQueryNames(list, "/q", "", message));
    EXPECT_EQ(message, "You must enter at least one query!");
    EXPECT_FALSE(list.contains("/q"));
}

SpiderDefinition Existing(const char* name, const char* ip1, const char* ip2) {
    return {name, "", std::string(ip1) + " - " + ip2, 0, ip1, ip2};
}

TEST(GlobalConfigBulkMerge, RowsAgainstExistingDefinitions) {
    const std::list<SpiderDefinition> existing{Existing("ExampleBot", "192.0.2.0", "192.0.2.255"),
                                               Existing("Crawler", "198.51.100.10", "198.51.100.20"),
                                               Existing("TemplateBot", "203.0.113.*", "203.0.113.*"),
                                               Existing("V6Bot", "2001:db8:*:*:*:*:*:*", "")};
    struct Case {
        const char* name;
        BulkSpiderRow row;
        const char* addedName;
        const char* first;
        const char* last;
        const char* removedName; // "" none
    } cases[] = {
        {"inside an existing range takes its name and range",
         {"robot_192.0.2.0", "192.0.2.5", "192.0.2.9"},
         "ExampleBot",
         "192.0.2.0",
         "192.0.2.255",
         "ExampleBot"},
        {"overlap at one end widens to the union",
         {"robot_198.51.100.0", "198.51.100.15", "198.51.100.30"},
         "Crawler",
         "198.51.100.10",
         "198.51.100.30",
         "Crawler"},
        {"a template definition covers its whole range",
         {"robot_203.0.113.0", "203.0.113.7", "203.0.113.7"},
         "TemplateBot",
         "203.0.113.0",
         "203.0.113.255",
         "TemplateBot"},
        {"no overlap is added as it is",
         {"robot_10.0.0.0", "10.0.0.1", "10.0.0.9"},
         "robot_10.0.0.0",
         "10.0.0.1",
         "10.0.0.9",
         ""},
        {"same name without overlap keeps both",
         {"Crawler", "10.1.0.1", "10.1.0.1"},
         "Crawler2",
         "10.1.0.1",
         "10.1.0.1",
         ""},
        {"a template row is added without comparison",
         {"robot_x", "192.0.2.*", ""},
         "robot_x",
         "192.0.2.*",
         "192.0.2.*",
         ""},
        {"an IPv6 row is added without comparison",
         {"robot_v6", "2001:db8::1", ""},
         "robot_v6",
         "2001:db8:*:*:*:*:*:1",
         "2001:db8:*:*:*:*:*:1",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::list<SpiderDefinition> added, removed;
        std::string message;
        ASSERT_TRUE(MergeBulkSpiders({c.row}, existing, added, removed, message)) << message;
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added.front().name, c.addedName);
        EXPECT_EQ(added.front().ip1, c.first);
        EXPECT_EQ(added.front().ip2, c.last);
        EXPECT_EQ(added.front().rangeText, std::string(c.first) + " - " + c.last);
        EXPECT_TRUE(added.front().pattern.empty());
        EXPECT_EQ(added.front().added, 1);
        if (*c.removedName) {
            ASSERT_EQ(removed.size(), 1u);
            EXPECT_EQ(removed.front().name, c.removedName);
        } else {
            EXPECT_TRUE(removed.empty());
        }
    }
}

TEST(GlobalConfigBulkMerge, RowsMeetOnlyTheExistingDefinitionsAndFailAllOrNothing) {
    std::list<SpiderDefinition> added, removed;
    std::string message;
    // Two rows overlapping each other but nothing stored: both added.
    ASSERT_TRUE(MergeBulkSpiders({{"robot_a", "10.0.0.1", "10.0.0.9"}, {"robot_b", "10.0.0.5", "10.0.0.20"}},
                                 {}, added, removed, message));
    EXPECT_EQ(added.size(), 2u);
    // A bad row after a good one: nothing to save.
    added.clear();
    EXPECT_FALSE(
        MergeBulkSpiders({{"robot_a", "10.0.0.1", ""}, {"", "10.0.0.2", ""}}, {}, added, removed, message));
    EXPECT_EQ(message, kSpiderNameMessage);
    EXPECT_TRUE(added.empty());
    EXPECT_FALSE(MergeBulkSpiders({{"robot_c", "999.1.1.1", ""}}, {}, added, removed, message));
    EXPECT_NE(message.find("999.1.1.1 is not a valid IP address."), std::string::npos);
}

using test::SetWriteVersion;

TEST(GlobalConfigSavers, UnwritableFilesReportNothingWritten) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    CDaoViewDoc doc(dir.path());
    ASSERT_TRUE(doc.OnNewDocument());
    struct Case {
        const char* name;
        bool conf; // else the project database
        std::function<bool()> save;
    } cases[] = {
        {"time zone", true, [&] { return doc.SaveTimeZone(2); }},
        {"general parameters", true, [&] { return doc.SaveGeneralParameters(); }},
        {"search engines", true, [&] { return doc.SaveSearchEngines(); }},
        {"spiders", true,
         [&] {
             return doc.SaveSpiderNames({{"Bot", "bot", "", 1, "", ""}}, {});
         }},
        {"reusable addresses", true, [&] { return doc.SaveAOLRange(); }},
        {"file types", true,
         [&] {
             return doc.SaveFileTypes({{"PAGE", "htm"}});
         }},
        {"click path", false, [&] { return doc.SaveClickPathMode(true); }},
        {"query policy", false, [&] { return doc.SaveDiscardQueries(0); }},
        {"tracking file", false, [&] { return doc.SaveTrackingFile("/t.gif"); }},
        {"sub-domains", false, [&] { return doc.SaveSubDomain(true); }},
        {"query lists", false, [&] { return doc.SaveQueryExt(); }},
        {"paid sources", false,
         [&] {
             return doc.SaveOtherPPCSources({{"Facebook", "Display/Content Network", "fb"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.save());
        if (doc.Database()) doc.Database()->Close();
        const std::filesystem::path file = c.conf ? doc.ConfPath() : doc.projectDatabasePath;
        SetWriteVersion(file, 3);
        EXPECT_FALSE(c.save());
        if (doc.Database()) doc.Database()->Close();
        SetWriteVersion(file, 1);
    }
    // The general parameters need both files.
    SetWriteVersion(doc.projectDatabasePath, 3);
    EXPECT_FALSE(doc.SaveGeneralParameters());
    if (doc.Database()) doc.Database()->Close();
    SetWriteVersion(doc.projectDatabasePath, 1);
    std::string message;
    EXPECT_TRUE(SettingsFileWritable(doc.ConfPath(), message));
    SetWriteVersion(doc.ConfPath(), 3);
    EXPECT_FALSE(SettingsFileWritable(doc.ConfPath(), message));
    EXPECT_NE(message.find(doc.ConfPath().string()), std::string::npos);
}

} // namespace
} // namespace quarn
