#include <gtest/gtest.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/ProgramSettingTables.h"
#include "util/FileTypeClassifier.h"

namespace quarn {
namespace {

using conftest::ConfFolder;
using conftest::Query;
using conftest::Rows;

class SimpleListsTest : public ::testing::Test {
  protected:
    void SetUp() override { db.Open(folder.conf); }
    ConfFolder folder;
    SettingsDatabase db;
    test::ScriptedMessages msgs;
};

TEST_F(SimpleListsTest, AolRangesAreNumberedFromOneAndLoadInRowOrder) {
    const std::vector<std::string> ranges = {"152.163.240.0 152.163.247.255", "64.12.96.*", "195.93.'x"};
    WriteAOLRange(db, ranges);
    EXPECT_EQ(Query(db, "SELECT * FROM [AOLRange]"),
              (Rows{{"1", ranges[0]}, {"2", ranges[1]}, {"3", ranges[2]}}));
    db.Execute("UPDATE [AOLRange] SET id = 9 WHERE id = 1"); // ids play no part in the load
    std::vector<std::string> loaded;
    LoadAOLRange(db, loaded);
    EXPECT_EQ(loaded, ranges);
    conftest::RefuseInsert(db, "AOLRange", "ip", "refused");
    WriteAOLRange(db, {"1.2.3.*", "refused"});
    loaded.clear();
    LoadAOLRange(db, loaded);
    EXPECT_EQ(loaded, ranges) << "a failed save keeps the old rows";
    EXPECT_EQ(msgs.shown().size(), 1u);
}

TEST_F(SimpleListsTest, FileTypeKindsOtherThanResourceAndFileAreStoredAsPages) {
    WriteFileTypes(db, {{"Page", "htm"}, {"FILE", "pdf"}, {"RESOURCE", "png"}, {"file", "zip"}, {"", "php"}});
    EXPECT_EQ(
        Query(db, "SELECT * FROM [FileTypes]"),
        (Rows{{"PAGE", "htm"}, {"FILE", "pdf"}, {"RESOURCE", "png"}, {"PAGE", "zip"}, {"PAGE", "php"}}));
    FileTypeClassifier classifier;
    classifier.AddFileType("gif", "RESOURCE");
    LoadFileTypes(db, classifier);
    EXPECT_EQ(classifier.PageExtensions(), (FileTypeClassifier::ExtensionSet{"htm", "php", "zip"}));
    EXPECT_EQ(classifier.FileExtensions(), (FileTypeClassifier::ExtensionSet{"pdf"}));
    EXPECT_EQ(classifier.ResourceExtensions(), (FileTypeClassifier::ExtensionSet{"gif", "png"}))
        << "the sets are not emptied first";
}

TEST_F(SimpleListsTest, TheBuiltinFileTypesSortTheUsualExtensions) {
    FileTypeClassifier classifier;
    LoadFileTypes(db, classifier);
    struct Case {
        const char* url;
        HitKind kind;
    } cases[] = {{"/index.html", HitKind::Page},   {"/shop.php?id=1", HitKind::Page},
                 {"/logo.png", HitKind::Resource}, {"/site.css", HitKind::Resource},
                 {"/app.js", HitKind::Resource},   {"/manual.pdf", HitKind::File},
                 {"/setup.exe", HitKind::File},    {"/pack.zip", HitKind::File}};
    for (const Case& c : cases) {
        bool resource = false, page = false, file = false;
        classifier.GetUrlExtension(c.url, resource, page, file);
        const HitKind kind = page ? HitKind::Page : resource ? HitKind::Resource : HitKind::File;
        EXPECT_EQ(kind, c.kind) << c.url;
        EXPECT_EQ(int(page) + int(resource) + int(file), 1) << c.url;
    }
}

TEST_F(SimpleListsTest, PageTitlesOfUnusedFilesLeaveTheTable) {
    const std::map<std::string, std::string> titles = {{"r1.html", "Visitors' \"daily\" count"},
                                                       {"r2.html", "Pages visit\xE9"
                                                                   "es"},
                                                       {"old.html", "Gone"}};
    WriteHtmlTitles(db, titles, {"r1.html", "r2.html", "r9.html"});
    std::map<std::string, std::string> loaded;
    LoadHtmlTitles(db, loaded);
    EXPECT_EQ(loaded, (std::map<std::string, std::string>{{"r1.html", titles.at("r1.html")},
                                                          {"r2.html", titles.at("r2.html")}}));
    db.Execute("INSERT INTO [html_titles] VALUES ('r1.html', 'second')");
    loaded.clear();
    LoadHtmlTitles(db, loaded);
    EXPECT_EQ(loaded.at("r1.html"), titles.at("r1.html")) << "the first title of a file name wins";
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(SimpleListsTest, RatedWebsitesAreInsertedOrUpdatedOneByOne) {
    std::map<std::string, int16_t> known;
    db.Execute("DROP TABLE BannedWebsites");
    LoadBannedWebsites(db, known);
    EXPECT_TRUE(db.TableExists("BannedWebsites")) << "created silently when missing";
    EXPECT_TRUE(msgs.shown().empty());

    WriteBannedWebsites(db, known, {{"a.example", 5}, {"b'.example", -2}});
    conftest::RefuseInsert(db, "BannedWebsites", "website", "refused.example");
    WriteBannedWebsites(db, known, {{"a.example", 9}, {"refused.example", 1}, {"z.example", 3}});
    EXPECT_EQ(msgs.shown().size(), 2u) << "the description and the statement of the refused insert";
    std::map<std::string, int16_t> loaded;
    LoadBannedWebsites(db, loaded);
    EXPECT_EQ(loaded,
              (std::map<std::string, int16_t>{{"a.example", 9}, {"b'.example", -2}, {"z.example", 3}}))
        << "a failed website does not stop the next";
}

TEST_F(SimpleListsTest, TheTransmitPermissionMovesOnlyFromAFirstRefusal) {
    struct Case {
        int stored; // 99: no table
        int answer;
        int after;
    } cases[] = {{-1, 1, 1}, {-1, -1, -2}, {0, 1, 0}, {1, -1, 1}, {-2, 1, -2}, {99, -1, -1}, {99, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " then " + std::to_string(c.answer));
        db.TryExecute("DROP TABLE PermissionToTtansmit");
        if (c.stored != 99) {
            db.Execute("CREATE TABLE PermissionToTtansmit ( val Integer)");
            db.Execute("INSERT INTO PermissionToTtansmit VALUES (?)", {c.stored});
        }
        EXPECT_EQ(LoadPermissionToTransmit(folder.conf), c.stored == 99 ? 0 : c.stored);
        SavePermissionToTransmit(folder.conf, c.answer);
        EXPECT_EQ(LoadPermissionToTransmit(folder.conf), c.after);
    }
    EXPECT_TRUE(msgs.shown().empty());
}

// A table left without its row (an interrupted first save) takes the answer instead of
// refusing it for ever.
TEST_F(SimpleListsTest, ATransmitPermissionTableWithoutRowTakesTheAnswer) {
    db.Execute("CREATE TABLE PermissionToTtansmit ( val Integer)");
    SavePermissionToTransmit(folder.conf, -1);
    EXPECT_EQ(LoadPermissionToTransmit(folder.conf), -1);
    EXPECT_EQ(Query(db, "SELECT * FROM PermissionToTtansmit").size(), 1u);
    EXPECT_TRUE(msgs.shown().empty());
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// A database that cannot be updated: the savers write nothing and say nothing; the loaders
// read as usual.
TEST(ReadOnlyConf, SaversWriteNothingAndLoadersRead) {
    conftest::ConfFolder folder;
    test::ScriptedMessages msgs;
    const auto before = conftest::Query(folder.conf, "SELECT * FROM [FileTypes]");
    SettingsDatabase db;
    db.Open(folder.conf, false, true);
    EXPECT_FALSE(db.CanUpdate());
    WriteAOLRange(db, {"1.2.3.*"});
    WriteFileTypes(db, {{"PAGE", "htm"}});
    WriteHtmlTitles(db, {{"r1.html", "t"}}, {"r1.html"});
    std::vector<std::string> ranges;
    LoadAOLRange(db, ranges);
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(conftest::Query(db, "SELECT * FROM [FileTypes]"), before);
    EXPECT_TRUE(conftest::Query(db, "SELECT * FROM [html_titles]").empty());
    EXPECT_TRUE(msgs.shown().empty());
}

} // namespace
} // namespace quarn
