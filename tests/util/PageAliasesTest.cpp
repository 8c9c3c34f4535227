#include "util/PageAliases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace quarn {
namespace {

// The file's bytes: UTF-16 code units, low byte first.
std::string Utf16Bytes(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

struct Entry {
    std::string key;
    std::string page;
    std::u16string alias;
};

std::vector<Entry> Entries(const PageAliasMap& map) {
    std::vector<Entry> out;
    for (const auto& [key, a] : map)
        out.push_back({key, a.page, a.alias});
    return out;
}

void ExpectEntries(const PageAliasMap& map, const std::vector<Entry>& expected, const std::string& what) {
    const std::vector<Entry> got = Entries(map);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, expected[i].key) << what << " #" << i;
        EXPECT_EQ(got[i].page, expected[i].page) << what << " #" << i;
        EXPECT_EQ(got[i].alias, expected[i].alias) << what << " #" << i;
    }
}

TEST(PageAliases, LoadReadsUsableLines) {
    const std::u16string page150 = u"/" + std::u16string(149, u'p');
    const std::string page150Ansi = "/" + std::string(149, 'p');
    struct Case {
        const char* what;
        std::u16string file;
        std::vector<Entry> entries;
    } cases[] = {
        {"alias and an empty alias",
         u"/index.html\tHome\n/a.html\t\n",
         {{"/index.html", "/index.html", u"Home"}}},
        {"last line without LF", u"/a\tA\n/b\tB", {{"/a", "/a", u"A"}, {"/b", "/b", u"B"}}},
        {"further TABs removed", u"/p\tA\tB\n", {{"/p", "/p", u"AB"}}},
        {"CR stays", u"/p\tHome\r\n", {{"/p", "/p", u"Home\r"}}},
        {"leading TAB", u"\tNone\n", {{"", "", u"None"}}},
        {"no TAB, empty lines", u"\n\n/x\n\n/y\tY\n", {{"/y", "/y", u"Y"}}},
        {"same page twice, file order",
         u"/p\tFirst\n/p\tSecond\n",
         {{"/p", "/p", u"First"}, {"/p", "/p", u"Second"}}},
        {"key is the first 100 units",
         page150 + u"\tLong\n",
         {{page150Ansi.substr(0, 100), page150Ansi, u"Long"}}},
        {"byte-order mark is a character", u"\uFEFF/p\tA\n", {{"?/p", "?/p", u"A"}}},
        {"ANSI conversion", u"/caf\u00E9\t\u0628\n", {{"/caf\xE9", "/caf\xE9", u"\u0628"}}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.Write("aliases", Utf16Bytes(c.file));
        PageAliasMap map;
        LoadPageAliases(map, dir.path());
        ExpectEntries(map, c.entries, c.what);
    }

    test::TempDir dir;
    dir.Write("aliases", Utf16Bytes(u"/p\tA\n") + "x"); // an odd last byte is ignored
    PageAliasMap map;
    LoadPageAliases(map, dir.path());
    ExpectEntries(map, {{"/p", "/p", u"A"}}, "odd byte");

    test::TempDir empty;
    LoadPageAliases(map, empty.path()); // no file: the map is emptied
    EXPECT_TRUE(map.empty());
}

TEST(PageAliases, LookupWithAndWithoutQuery) {
    const std::string long1 = "/" + std::string(120, 'a') + "1";
    const std::string long2 = "/" + std::string(120, 'a') + "2";
    test::TempDir dir;
    std::u16string file = u"/p\tFirst\n/p\tSecond\n/q?x=1\tWith query\n/\uFEFFz\tBom\n";
    for (const std::string* l : {&long1, &long2}) {
        file += std::u16string(l->begin(), l->end());
        file += u"\tLong ";
        file += static_cast<char16_t>(l->back());
        file += u"\n";
    }
    dir.Write("aliases", Utf16Bytes(file));
    PageAliasMap map;
    LoadPageAliases(map, dir.path());

    struct Case {
        std::string page;
        const char16_t* alias; // null: none
    } cases[] = {
        {"/p", u"First"},    {"/q?x=1", u"With query"},
        {"/q", nullptr},     {"/q?x=2", nullptr},
        {"/p?x=1", nullptr}, {long1, u"Long 1"}, // found by its first 100 bytes, then the whole page compared
        {long2, u"Long 2"},  {long1.substr(0, 100), nullptr},
        {"/z", nullptr},
    };
    for (const Case& c : cases) {
        const std::u16string* alias = FindPageAlias(map, c.page);
        if (!c.alias) {
            EXPECT_EQ(alias, nullptr) << c.page;
        } else {
            ASSERT_NE(alias, nullptr) << c.page;
            EXPECT_EQ(*alias, c.alias) << c.page;
        }
    }
}

TEST(PageAliases, ReportListLoadsOnDemand) {
    test::TempDir dir;
    dir.Write("aliases", Utf16Bytes(u"/p\tA\n"));
    PageAliasMap map;
    EXPECT_FALSE(LoadPageAliasesOnDemand(map, false, dir.path())); // switch off
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(LoadPageAliasesOnDemand(map, true, dir.path()));
    dir.Write("aliases", Utf16Bytes(u"/q\tB\n"));
    EXPECT_TRUE(LoadPageAliasesOnDemand(map, true, dir.path())); // not empty: not read again
    ASSERT_NE(FindPageAlias(map, "/p"), nullptr);
    EXPECT_EQ(FindPageAlias(map, "/q"), nullptr);
    test::TempDir none;
    PageAliasMap empty;
    EXPECT_FALSE(LoadPageAliasesOnDemand(empty, true, none.path()));
}

TEST(PageAliases, SaveWritesWhatLoadReadsAndDeletesAnEmptyList) {
    test::TempDir dir;
    PageAliasMap map;
    map.emplace("/a", PageAlias{"/a", u"Start"});
    map.emplace("/b", PageAlias{"/b", u""}); // no alias: not written
    map.emplace("/c\xE9", PageAlias{"/c\xE9", u"Tab\tinside"});
    map.emplace("/d", PageAlias{"/d", std::u16string(400, u'x')});
    ASSERT_TRUE(SavePageAliases(map, dir.path()));
    EXPECT_EQ(test::ReadFileBytes(dir / "aliases").substr(0, 18), Utf16Bytes(u"/a\tStart\n"));

    PageAliasMap back;
    LoadPageAliases(back, dir.path());
    ExpectEntries(back,
                  {{"/a", "/a", u"Start"},
                   {"/c\xE9", "/c\xE9", u"Tabinside"},
                   {"/d", "/d", std::u16string(kPageAliasMaxUnits, u'x')}},
                  "round trip");

    // A folder that cannot take the file: false, and the aliases already saved stay.
    EXPECT_FALSE(SavePageAliases(map, dir / "missing"));
    std::filesystem::create_directory(dir / "blocked");
    std::filesystem::create_directory(dir / "blocked" / "aliases");
    EXPECT_FALSE(SavePageAliases(map, dir / "blocked"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked" / "aliases"));
    EXPECT_FALSE(std::filesystem::exists(dir / "blocked" / "aliases.tmp"));

    ASSERT_TRUE(SavePageAliases(PageAliasMap{}, dir.path()));
    EXPECT_FALSE(std::filesystem::exists(dir / "aliases"));
    EXPECT_TRUE(SavePageAliases(PageAliasMap{}, dir.path())); // nothing to delete

    EXPECT_EQ(PageAliasesFolder("/r", "/p"), std::filesystem::path("/r"));
    EXPECT_EQ(PageAliasesFolder("", "/p"), std::filesystem::path("/p"));
}

} // namespace
} // namespace quarn
