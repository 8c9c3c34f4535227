#include "util/FileTypeClassifier.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

FileTypeClassifier MakeClassifier() {
    FileTypeClassifier c;
    c.AddFileType("html", "PAGE");
    c.AddFileType("asp", "PAGE");
    c.AddFileType("gif", "RESOURCE");
    c.AddFileType("css", "RESOURCE");
    c.AddFileType("zip", "FILE");
    c.AddFileType("pdf", "FILE");
    c.AddFileType("pdf", "PAGE");     // in two sets
    c.AddFileType("JPG", "RESOURCE"); // stored as given: never matches a lower-cased extension
    c.AddFileType("exe", "page");     // no such kind
    return c;
}

struct Flags {
    bool resource = false, page = false, file = false;
    bool operator==(const Flags&) const = default;
};
constexpr Flags kPage{false, true, false};
constexpr Flags kResource{true, false, false};
constexpr Flags kFile{false, false, true};
constexpr Flags kNone{false, false, false};

TEST(FileTypeClassifier, GetUrlExtension) {
    const FileTypeClassifier c = MakeClassifier();
    const std::string longName = "/" + std::string(75, 'n') + ".gifx"; // the 80 characters end inside "gifx"
    struct Case {
        std::string url;
        const char* extension;
        Flags flags;
    } cases[] = {
        {"/index.html", "html", kPage},
        {"/img/logo.GIF", "gif", kResource},
        {"/files/a.zip", "zip", kFile},
        {"/", "", kPage},
        {"x", "", kPage},
        {"", "", kResource},
        {"/page.asp?id=3", "asp", kPage},
        {"\?\?/page.asp?x.gif", "asp", kPage}, // leading '?' skipped, the rest cut at the next '?'
        {"/x.php", "", kPage},                 // in no set: nothing left of the '.', a page
        {"a.b.php", "b.php", kNone},           // search goes left until the '.' at position 1
        {"/dir.zip/x.php", "", kPage},         // "zip/x.php" is too long to look up
        {"/release.2/download", "", kPage},
        {"/a.gif#top", "gif", kResource},
        {"/a.gif&id=5", "gif", kResource},
        {"/a.gif?x", "gif", kResource},
        {"/file.", "", kPage},
        {"a.xyz", "xyz", kNone},
        {"/d/x.pdf", "pdf", kPage}, // the page set is asked before the file set
        {"/p.jpg", "", kPage},      // "JPG" was stored upper-case
        {"/p.exe", "", kPage},
        {longName, "gif", kResource},
    };
    for (const Case& k : cases) {
        Flags f;
        const std::string& e = c.GetUrlExtension(k.url, f.resource, f.page, f.file);
        EXPECT_EQ(e, k.extension) << k.url;
        EXPECT_TRUE(f == k.flags) << k.url << " r" << f.resource << " p" << f.page << " f" << f.file;
    }
}

TEST(FileTypeClassifier, ClassifyUrl) {
    const FileTypeClassifier c = MakeClassifier();
    struct Case {
        std::string url;
        Flags flags;
    } cases[] = {
        {"/index.html", kPage},
        {"/img/logo.GIF", kResource},
        {"/a.gif#top", kResource},
        {"/a.gif&id=5", kPage},            // the '&' stays: too long to look up, then no '.' left
        {"/d/x.pdf", {false, true, true}}, // every set that holds it
        {"/page.asp?id=3", kPage},         // "asp?id=3" is cut at '?' to "asp"
        {"/", kPage},
        {"x", kPage},
        {"", kNone},
        {"a.xyz", kNone},
        {"/" + std::string(200, 'a') + ".zip", kFile}, // no 80-character limit
    };
    for (const Case& k : cases) {
        Flags f;
        c.ClassifyUrl(k.url, f.resource, f.page, f.file);
        EXPECT_TRUE(f == k.flags) << k.url << " r" << f.resource << " p" << f.page << " f" << f.file;
    }
}

TEST(FileTypeClassifier, SetsAndClear) {
    FileTypeClassifier c = MakeClassifier();
    EXPECT_EQ(c.PageExtensions(), (FileTypeClassifier::ExtensionSet{"asp", "html", "pdf"}));
    EXPECT_EQ(c.ResourceExtensions(), (FileTypeClassifier::ExtensionSet{"JPG", "css", "gif"}));
    EXPECT_EQ(c.FileExtensions(), (FileTypeClassifier::ExtensionSet{"pdf", "zip"}));
    c.Clear();
    EXPECT_TRUE(c.PageExtensions().empty() && c.ResourceExtensions().empty() && c.FileExtensions().empty());
    EXPECT_EQ(static_cast<int>(HitKind::Page), 1);
    EXPECT_EQ(static_cast<int>(HitKind::File), 2);
    EXPECT_EQ(static_cast<int>(HitKind::Resource), 3);
}

// The look-up goes by the extension's bytes and length: five characters are looked up, six never
// are, and after Clear nothing is found until a kind is added again.
TEST(FileTypeClassifier, ExtensionLengthsAndClearInLookUps) {
    FileTypeClassifier c;
    c.AddFileType("shtml", "PAGE");
    c.AddFileType("torrnt", "FILE"); // six characters: kept in its set, never looked up
    c.AddFileType("g", "RESOURCE");
    c.AddFileType("gi", "FILE");
    struct Case {
        const char* url;
        Flags flags;
    } cases[] = {
        {"a.shtml", kPage}, {"a.SHTML", kPage}, {"a.shtm", kNone}, {"a.torrnt", kNone},
        {"a.g", kResource}, {"a.gi", kFile},    {"a.gif", kNone},
    };
    for (const Case& k : cases) {
        Flags f;
        c.GetUrlExtension(k.url, f.resource, f.page, f.file);
        EXPECT_TRUE(f == k.flags) << k.url << " r" << f.resource << " p" << f.page << " f" << f.file;
        Flags g;
        c.ClassifyUrl(k.url, g.resource, g.page, g.file);
        EXPECT_TRUE(g == k.flags) << k.url << " r" << g.resource << " p" << g.page << " f" << g.file;
    }
    c.Clear();
    Flags f;
    c.GetUrlExtension("a.shtml", f.resource, f.page, f.file);
    EXPECT_TRUE(f == kNone);
    c.AddFileType("shtml", "FILE");
    c.GetUrlExtension("a.shtml", f.resource, f.page, f.file);
    EXPECT_TRUE(f == kFile);
}

TEST(FileTypeClassifier, EachThreadKeepsItsOwnExtension) {
    const FileTypeClassifier c = MakeClassifier();
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string url = t % 2 ? "/a.zip" : "/b.html";
            const std::string expected = t % 2 ? "zip" : "html";
            for (int i = 0; i < 2000; ++i) {
                bool r = false, p = false, f = false;
                if (c.GetUrlExtension(url, r, p, f) != expected) ++wrong[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(CommonWords, SignificantWords) {
    EXPECT_EQ(CommonWords().size(), 52u);
    EXPECT_EQ(CommonWords().front(), "de");
    EXPECT_EQ(CommonWords().back(), "das");
    struct Case {
        const char* word;
        bool significant;
    } cases[] = {{"house", true}, {"cat", true},  {"there", true}, {"he", false},
                 {"nd", false},   {"the", false}, {"y", false},    {"", false},
                 {"\xE9", false}, {"zur", false}, {"das ", false}, {"The", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSignificantWord(c.word), c.significant) << c.word;
}

TEST(CommonWords, ExtractKeywords) {
    struct Case {
        std::string phrase;
        std::vector<std::string> words;
    } cases[] = {
        {"\"red\" shoes, online", {"red", "shoes", "online"}},
        {"the shoes de luxe", {"shoes", "luxe"}},
        {"(cheap)  flights", {"cheap", "flights"}},
        {"a\tb c", {"a\tb"}}, // a tab stays inside its word
        {"", {}},
        {std::string(600, 'x') + " tail", {std::string(512, 'x')}}, // only the first 512 characters
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"kept"};
        ExtractKeywords(c.phrase, words);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(words, expected) << c.phrase.substr(0, 30);
    }
}

} // namespace
} // namespace quarn
