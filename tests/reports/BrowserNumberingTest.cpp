#include "reports/BrowserNumbering.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Sessions of one run, built from their browser texts.
struct RunSessions {
    std::vector<std::unique_ptr<PaidClickSessionData>> owned;

    PaidClickSessionData& Add(std::string agent) {
        owned.push_back(std::make_unique<PaidClickSessionData>());
        owned.back()->browserText = std::move(agent);
        return *owned.back();
    }
    std::int32_t Number(std::size_t i) const { return owned[i]->browserNumber; }
    bool Run(bool hasFilters, const std::filesystem::path& file, int threads = 1,
             const WorkFileReplaceBeside& replaceBeside = {}) {
        std::vector<PaidClickSession*> list;
        for (auto& s : owned)
            list.push_back(s.get());
        PaidClickSessionVector sessions(list);
        return NumberSessionsByKey(sessions, hasFilters, file, threads, replaceBeside);
    }
};

// A user agent longer than the kept key; tail tells two of them apart only after the cut.
std::string LongAgent(char tail) {
    std::string agent = "Mozilla/5.0 (X11; Linux x86_64) ";
    while (agent.size() < kBrowserKeyChars)
        agent += "Toolbar/1.0 ";
    agent.resize(kBrowserKeyChars);
    return agent + " Plugin-" + std::string(3000, tail);
}

TEST(BrowserNumbering, FirstRunNumbersInMeetingOrderAndWritesInTextOrder) {
    TempDir dir;
    const auto file = dir / kLongBrowsersFileName;
    RunSessions run;
    run.Add("B");
    run.Add("A");
    run.Add("B");
    run.Add(""); // an empty text is a text like any other
    ASSERT_TRUE(run.Run(false, file));
    EXPECT_EQ(run.Number(0), 1);
    EXPECT_EQ(run.Number(1), 2);
    EXPECT_EQ(run.Number(2), 1);
    EXPECT_EQ(run.Number(3), 3);
    EXPECT_EQ(ReadFileBytes(file), "1,1\n1,3,\n1,2,A\n2,1,B\n");
}

TEST(BrowserNumbering, ThreadsNumberAndCountAsOneThreadDoes) {
    // Enough sessions for stretches; texts first met late, spiders between them, a stored file.
    const auto make = [] {
        RunSessions run;
        for (int i = 0; i < 9000; ++i) {
            PaidClickSessionData& s = run.Add(i % 7 == 3 ? LongAgent(static_cast<char>('a' + i % 3))
                                                         : "Agent/" + std::to_string(i * i % (5 + i / 1000)));
            s.spider = i % 11 == 0;
        }
        return run;
    };
    TempDir one, many;
    for (const auto* dir : {&one, &many})
        dir->Write(kLongBrowsersFileName, "1,1\n4,9,Agent/1\n2,3,Old\n");
    RunSessions first = make();
    ASSERT_TRUE(first.Run(false, one / kLongBrowsersFileName));
    for (const int threads : {2, 4, 7}) {
        SCOPED_TRACE(threads);
        RunSessions again = make();
        ASSERT_TRUE(again.Run(false, many / kLongBrowsersFileName, threads));
        for (std::size_t i = 0; i < first.owned.size(); ++i)
            ASSERT_EQ(again.Number(i), first.Number(i)) << i;
        EXPECT_EQ(ReadFileBytes(many / kLongBrowsersFileName), ReadFileBytes(one / kLongBrowsersFileName));
        many.Write(kLongBrowsersFileName, "1,1\n4,9,Agent/1\n2,3,Old\n");
    }
    EXPECT_EQ(first.Number(0), -1); // a spider
    EXPECT_EQ(first.Number(1), 9);  // "Agent/1" keeps its stored number
}

TEST(BrowserNumbering, SpidersAndFilteredSessionsAreNotCounted) {
    TempDir dir;
    const auto file = dir / kLongBrowsersFileName;
    RunSessions run;
    run.Add("Crawler/2.1").spider = true;
    run.Add("Hidden/1.0").excluded = true;
    run.Add("Shown/1.0").excluded = true;
    ASSERT_TRUE(run.Run(true, file));
    EXPECT_EQ(run.Number(0), -1);
    EXPECT_EQ(run.Number(1), -1);
    EXPECT_EQ(run.Number(2), -1);
    EXPECT_EQ(ReadFileBytes(file), "1,1\n");

    // Without global filters in the project the filter verdict is not asked.
    ASSERT_TRUE(run.Run(false, file));
    EXPECT_EQ(run.Number(0), -1);
    EXPECT_EQ(run.Number(1), 1);
    EXPECT_EQ(run.Number(2), 2);
}

TEST(BrowserNumbering, TwoRunsWithLongUserAgentsNeverShareANumber) {
    TempDir dir;
    const auto file = dir / kLongBrowsersFileName;
    const std::string longX = LongAgent('x');
    const std::string longY = LongAgent('y'); // same first 256 bytes as longX
    const std::string odd = "Agent, with \"comma\"\tand\r\nbreak\\";

    RunSessions first;
    first.Add(longX);
    first.Add("Short/1.0");
    first.Add(longY);
    first.Add(odd);
    ASSERT_TRUE(first.Run(false, file));
    // Texts equal within the kept key are one browser from the start, as they are after a reload.
    EXPECT_EQ(first.Number(0), 1);
    EXPECT_EQ(first.Number(1), 2);
    EXPECT_EQ(first.Number(2), 1);
    EXPECT_EQ(first.Number(3), 3);

    BrowserMap stored;
    std::map<std::int32_t, std::string> names;
    LoadLongBrowsers(file, stored, &names);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.at(BrowserKey(longX)).count, 2);
    EXPECT_EQ(stored.at(BrowserKey(longX)).number, 1);
    EXPECT_EQ(stored.at(odd).number, 3); // separators and line breaks come back as they were
    EXPECT_EQ(names.at(2), "Short/1.0");

    RunSessions second;
    second.Add(LongAgent('z')); // known by its key
    second.Add("New/2.0");
    second.Add(odd);
    second.Add("Short/1.0");
    ASSERT_TRUE(second.Run(false, file));
    EXPECT_EQ(second.Number(0), 1);
    EXPECT_EQ(second.Number(1), 4);
    EXPECT_EQ(second.Number(2), 3);
    EXPECT_EQ(second.Number(3), 2);

    stored.clear();
    LoadLongBrowsers(file, stored);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.at(BrowserKey(longX)).count, 3);
    EXPECT_EQ(stored.at("Short/1.0").count, 2);
    EXPECT_EQ(stored.at(odd).count, 2);
    EXPECT_EQ(stored.at("New/2.0").count, 1);
}

TEST(BrowserNumbering, NewTextsContinueAfterTheLargestNumberInUse) {
    struct Case {
        const char* name;
        std::string file;
        std::int32_t newNumber;
    };
    const std::string head(kBrowserKeyChars, 'h');
    const std::vector<Case> cases = {
        {"no file", "", 1},
        {"numbers one to three", "1,1\n4,1,A\n1,2,B\n2,3,C\n", 4},
        // Fewer entries than the largest number: counting the entries would hand out 3 again.
        {"gap in the numbers", "1,1\n1,1,A\n1,7,B\n1,3,C\n", 8},
        // Two lines whose texts agree within the kept key read as one entry; the number of the
        // line passed over stays in use.
        {"lines cut to one key", "1,1\n1,1," + head + "1\n1,2," + head + "2\n", 3},
        {"damaged lines skipped", "1,1\nx,9,A\n1\n1,2\n2,y,C\n1,-5,E\n1,2147483647,F\n3,2,D\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / kLongBrowsersFileName;
        if (!c.file.empty()) dir.Write(kLongBrowsersFileName, c.file);
        RunSessions run;
        run.Add("Fresh/1.0");
        ASSERT_TRUE(run.Run(false, file));
        EXPECT_EQ(run.Number(0), c.newNumber);
    }
}

// Handed on, the file's replacement is the write it is handed as; the sessions are numbered at
// once, and a failure is told by the function handed with it.
TEST(BrowserNumbering, TheFileHandedOnIsWrittenByTheWriteItIsHandedAs) {
    TempDir whole;
    whole.Write(kLongBrowsersFileName, "1,5,A\n");
    RunSessions once;
    once.Add("B");
    once.Add("A");
    ASSERT_TRUE(once.Run(false, whole / kLongBrowsersFileName));

    TempDir dir;
    const auto file = dir / kLongBrowsersFileName;
    dir.Write(kLongBrowsersFileName, "1,5,A\n");
    std::function<bool()> write;
    std::function<void()> failed;
    RunSessions run;
    run.Add("B");
    run.Add("A");
    ASSERT_TRUE(run.Run(false, file, 1, [&](std::function<bool()> w, std::function<void()> f) {
        write = std::move(w);
        failed = std::move(f);
    }));
    EXPECT_EQ(run.Number(0), once.Number(0));
    EXPECT_EQ(run.Number(1), once.Number(1));
    EXPECT_EQ(ReadFileBytes(file), "1,5,A\n") << "not yet written";
    ASSERT_TRUE(write && failed);
    ASSERT_TRUE(write());
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(whole / kLongBrowsersFileName));

    test::ScriptedMessages messages;
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "inside");
    EXPECT_FALSE(write());
    failed();
    EXPECT_TRUE(messages.Saw("Cannot write the file"));
}

TEST(BrowserNumbering, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    TempDir dir;
    test::ScriptedMessages messages;
    const auto blocked = dir / "blocked";
    std::filesystem::create_directories(blocked / kLongBrowsersFileName / "inside");
    RunSessions run;
    run.Add("Agent/1.0");
    EXPECT_FALSE(run.Run(false, blocked / kLongBrowsersFileName));
    EXPECT_TRUE(messages.Saw("Cannot write the file"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / kLongBrowsersFileName / "inside"));
    EXPECT_FALSE(std::filesystem::exists(blocked / "long_browsers.new"));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// The agent is the last field of a comma line: its commas stay as they are, a line break or a
// backslash is escaped, and every text reads back as written.
TEST(BrowserNumbering, TheLastFieldKeepsItsCommasAndEscapesOnlyWhatWouldEndTheLine) {
    test::TempDir dir;
    const auto file = dir / kLongBrowsersFileName;
    const std::string agents[] = {"Mozilla/5.0 AppleWebKit/534.30 (KHTML, like Gecko) Safari/534.30",
                                  "Bot\nline", "C:\\agent\\2C"};
    BrowserMap map;
    for (int i = 0; i < 3; ++i)
        map[agents[i]] = {1, i + 1};
    ASSERT_TRUE(WriteLongBrowsers(file, map));
    const std::string text = test::ReadFileBytes(file);
    EXPECT_NE(text.find("(KHTML, like Gecko)"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text; // the header and three lines
    std::map<std::int32_t, std::string> names;
    BrowserMap stored;
    LoadLongBrowsers(file, stored, &names);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(names[i + 1], BrowserKey(agents[i]));
}

} // namespace
} // namespace quarn
