#include "reports/PaidClickVisits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "reports/NoImageFiles.h"
#include "reports/PaidVisitorFiles.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::TempDir;

constexpr int kDisplay = static_cast<int>(PaidKind::Display);
constexpr int kReferrer = static_cast<int>(PaidKind::Referrer);
constexpr int kSearch = static_cast<int>(PaidKind::Search);

const std::string kSearchReferrer = "http://www.g.example/search?hl=en&q=blue+shoes&start=10";
const std::string kAolReferrer = "http://search.aol.example/s?query=tea";
const std::string kAdReferrer = "http://ads.example/feed?slot=4";
// A paid referrer whose text holds every separator of the formats.
const std::string kOddReferrer = "www.bad,{site}\tx.example";

LandingVisit Landing(std::int32_t time, std::string address, std::string referrer, std::string cookie,
                     std::int32_t resources, std::int16_t paid) {
    LandingVisit v;
    v.time = time;
    v.clientAddress = std::move(address);
    v.referrer = std::move(referrer);
    v.visitorCookie = std::move(cookie);
    v.resourceCount = resources;
    v.paidVisitCount = paid;
    v.sessionNumber = -77; // the collection stamps its own number
    return v;
}

// Sessions with paid search clicks, paid referrers and display-network clicks.
struct Fixture {
    std::vector<std::unique_ptr<PaidClickSessionData>> owned;
    std::vector<PaidClickSession*> slots;

    PaidClickSessionData& Add(std::string address) {
        owned.push_back(std::make_unique<PaidClickSessionData>());
        owned.back()->clientAddress = std::move(address);
        slots.push_back(owned.back().get());
        return *owned.back();
    }

    Fixture() {
        // 0: paid search, two clicks, landing on /shoes that loaded 3 resources.
        PaidClickSessionData& search = Add("10.0.0.1");
        search.visitorCookie = "ck1";
        search.browserNumber = 3;
        search.hasPaid[kSearch] = true;
        search.paidVisits[kSearch] = {{1040, kSearchReferrer, 17, 200, "Cj0,{id}", 0},
                                      {1100, "http://www.g.example/search?q=red", 18, 200, "", 0}};
        search.landings[kSearch].emplace("/shoes", Landing(1040, "10.0.0.1", kSearchReferrer, "ck1", 3, 2));

        // 1: paid referrer with separators in the referrer and the cookie, IPv6 client.
        PaidClickSessionData& referrer = Add("2001:db8::1");
        referrer.ipv6 = true;
        referrer.visitorCookie = "c\tk,1";
        referrer.hasPaid[kReferrer] = true;
        referrer.paidVisits[kReferrer] = {{2000, kOddReferrer, 21, 200, "", 0}};
        referrer.landings[kReferrer].emplace("/landing,{1}",
                                             Landing(2000, "2001:db8::1", kOddReferrer, "c\tk,1", 0, 1));

        slots.push_back(nullptr); // 2: no session at this index

        // 3: display network only.
        PaidClickSessionData& display = Add("10.0.0.3");
        display.hasPaid[kDisplay] = true;
        display.landings[kDisplay].emplace("/shoes", Landing(3000, "10.0.0.3", kAdReferrer, "", 0, 1));

        // 4: a spider through a paid referrer.
        PaidClickSessionData& spider = Add("10.0.0.4");
        spider.spider = true;
        spider.hasPaid[kReferrer] = true;
        spider.paidVisits[kReferrer] = {{4000, "www.crawl.example", 22, 404, "", 0}};
        spider.landings[kReferrer].emplace("/spider",
                                           Landing(4000, "10.0.0.4", "www.crawl.example", "", 0, 1));

        // 5: an AOL proxy with a paid search click: no visitor line, but its landing counts.
        PaidClickSessionData& aol = Add("172.16.0.5");
        aol.aolProxy = true;
        aol.hasPaid[kSearch] = true;
        aol.paidVisits[kSearch] = {{5000, kAolReferrer, 17, 200, "", 0}};
        aol.landings[kSearch].emplace("/shoes", Landing(5000, "172.16.0.5", kAolReferrer, "", 0, 1));
    }

    bool Collect(const std::filesystem::path& folder, const GlobalReportsDefinition& def = {},
                 bool hasFilters = false, int threads = 1) {
        PaidClickSessionVector sessions(slots);
        PaidClickRun run;
        run.sessions = &sessions;
        run.hasGlobalFilters = hasFilters;
        run.sessionNumberBase = 99;
        run.workFolder = folder;
        run.threads = threads;
        return CollectPaidClickVisits(def, run);
    }
};

// Twelve referrers numbered 0 to 11; the search engine's is 7.
std::string TwelveReferrers() {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += std::to_string(i) + "," +
                (i == 7 ? std::string("http://www.g.example/search")
                        : "http://old" + std::to_string(i) + ".example/") +
                "\n";
    return text;
}

TEST(PaidClickVisits, FilesOfAFixtureReadBackFieldByField) {
    TempDir dir;
    dir.Write(kReferersPpcFileName, TwelveReferrers());
    Fixture fixture;
    ASSERT_TRUE(fixture.Collect(dir.path()));

    const auto referrerUsers = ReadPaidVisitorFile(dir / kPaidReferrerUsersFileName);
    ASSERT_EQ(referrerUsers.size(), 2u);
    const PaidVisitorLine& odd = referrerUsers[0];
    EXPECT_EQ(odd.sessionNumber, 101);
    EXPECT_EQ(odd.clientAddress, "2001:db8::1");
    EXPECT_EQ(odd.visitorCookie, "c\tk,1");
    EXPECT_EQ(odd.spiderMark, 0);
    EXPECT_EQ(odd.ipv6Mark, 1);
    EXPECT_EQ(odd.browserNumber, -1);
    ASSERT_EQ(odd.visits.size(), 1u);
    EXPECT_EQ(odd.visits[0].time, 2000);
    EXPECT_EQ(odd.visits[0].pageId, 21);
    EXPECT_EQ(odd.visits[0].text, kOddReferrer);
    EXPECT_EQ(odd.visits[0].second, "none");
    const PaidVisitorLine& spider = referrerUsers[1];
    EXPECT_EQ(spider.sessionNumber, 104);
    EXPECT_EQ(spider.spiderMark, kSpiderMark);
    EXPECT_EQ(spider.ipv6Mark, 0);

    const auto searchUsers = ReadPaidVisitorFile(dir / kPaidSearchUsersFileName);
    ASSERT_EQ(searchUsers.size(), 1u); // the AOL proxy's session gives no line
    const PaidVisitorLine& search = searchUsers[0];
    EXPECT_EQ(search.sessionNumber, 100);
    EXPECT_EQ(search.clientAddress, "10.0.0.1");
    EXPECT_EQ(search.visitorCookie, "ck1");
    EXPECT_EQ(search.browserNumber, 3);
    ASSERT_EQ(search.visits.size(), 2u);
    EXPECT_EQ(search.visits[0].time, 1040);
    EXPECT_EQ(search.visits[0].pageId, 17);
    EXPECT_EQ(search.visits[0].text, "http://www.g.example/search?q=blue+shoes");
    EXPECT_EQ(search.visits[0].second, "Cj0,{id}");
    EXPECT_EQ(search.visits[1].text, "http://www.g.example/search?q=red");
    EXPECT_EQ(search.visits[1].second, "");

    // Known referrers keep their numbers; new ones follow the twelve loaded, in the order of
    // display, referrer and search landings, each by landing page and resource count.
    ReferrerDictionary dictionary;
    std::map<std::int32_t, std::string> names;
    EXPECT_EQ(LoadReferersPpc(dir / kReferersPpcFileName, dictionary, &names), 16);
    EXPECT_EQ(dictionary.size(), 16u);
    EXPECT_EQ(names.at(7), "http://www.g.example/search");
    EXPECT_EQ(names.at(12), "http://ads.example/feed");
    EXPECT_EQ(names.at(13), kOddReferrer);
    EXPECT_EQ(names.at(14), "www.crawl.example");
    EXPECT_EQ(names.at(15), "http://search.aol.example/s");

    const auto display = ReadNoImageFile(dir / kAdwordsNoImagesFileName);
    ASSERT_EQ(display.size(), 1u);
    EXPECT_EQ(display[0].landingPage, "/shoes");
    EXPECT_EQ(display[0].resourceCount, 0);
    ASSERT_EQ(display[0].visits.size(), 1u);
    EXPECT_EQ(display[0].visits[0].clientAddress, "10.0.0.3");
    EXPECT_EQ(display[0].visits[0].paidVisitCount, 1);
    EXPECT_EQ(display[0].visits[0].visitorCookie, "");
    EXPECT_EQ(display[0].visits[0].sessionNumber, 103);
    EXPECT_EQ(display[0].visits[0].referrerNumber, 12);
    EXPECT_EQ(display[0].visits[0].timeText, NoImageTimeText(3000));

    const auto referrers = ReadNoImageFile(dir / kExtRefNoImagesFileName);
    ASSERT_EQ(referrers.size(), 2u);
    EXPECT_EQ(referrers[0].landingPage, "/landing,{1}");
    EXPECT_EQ(referrers[0].visits.at(0).visitorCookie, "c\tk,1");
    EXPECT_EQ(referrers[0].visits.at(0).referrerNumber, 13);
    EXPECT_EQ(referrers[1].landingPage, "/spider");
    EXPECT_EQ(referrers[1].visits.at(0).referrerNumber, 14);

    // The AOL visit (no resources) and the search visit (3 resources) under one landing page.
    const auto searches = ReadNoImageFile(dir / kKeywordsNoImagesFileName);
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0].landingPage, "/shoes");
    EXPECT_EQ(searches[0].resourceCount, 0);
    EXPECT_EQ(searches[0].visits.at(0).sessionNumber, 105);
    EXPECT_EQ(searches[0].visits.at(0).referrerNumber, 15);
    EXPECT_EQ(searches[1].landingPage, "/shoes");
    EXPECT_EQ(searches[1].resourceCount, 3);
    EXPECT_EQ(searches[1].visits.at(0).sessionNumber, 100);
    EXPECT_EQ(searches[1].visits.at(0).paidVisitCount, 2);
    EXPECT_EQ(searches[1].visits.at(0).referrerNumber, 7);
}

TEST(PaidClickVisits, ThreadsWriteTheFilesOfOneThreadByteForByte) {
    Fixture fixture;
    // The sessions three times over: equal landing pages in every stretch.
    const std::vector<PaidClickSession*> once = fixture.slots;
    for (int i = 0; i < 2; ++i)
        fixture.slots.insert(fixture.slots.end(), once.begin(), once.end());
    const char* files[] = {kPaidReferrerUsersFileName, kPaidSearchUsersFileName,  kAdwordsNoImagesFileName,
                           kExtRefNoImagesFileName,    kKeywordsNoImagesFileName, kReferersPpcFileName};
    TempDir one;
    one.Write(kReferersPpcFileName, TwelveReferrers());
    ASSERT_TRUE(fixture.Collect(one.path()));
    for (const int threads : {2, 3, 4, 8}) {
        TempDir dir;
        dir.Write(kReferersPpcFileName, TwelveReferrers());
        ASSERT_TRUE(fixture.Collect(dir.path(), {}, false, threads));
        for (const char* file : files)
            EXPECT_EQ(ReadFileBytes(dir / file), ReadFileBytes(one / file)) << file << " " << threads;
    }
    EXPECT_EQ(ReadPaidVisitorFile(one / kPaidReferrerUsersFileName).size(), 6u);
}

TEST(PaidClickVisits, LandingsGoByPageBytesThenResourcesAndKeepTheOrderMet) {
    // Search landings (page, resources, referrer) of each session, in the session's own order.
    struct Met {
        const char* page;
        std::int32_t resources;
        const char* referrer;
    };
    const std::vector<std::vector<Met>> sessions = {
        {{"/a", 10, "r1"}, {"/a", 9, "r2"}},
        {{"/B", 0, "r3"}},
        {{"/a", 9, "r2"}, {"/a", 9, "r4"}}, // two visits of one page and count
        {},
        {{"/a/", 1, "r5"}},
        {{"/a", 10, "r3"}},
        {{"/B", 0, "r6"}},
        {{"/a", 9, "r1"}},
        {{"/a", 10, "r7"}},
        {{"/\xe9", 2, "r8"}, {"/~", 2, "r8"}}, // bytes above 127 go after every ASCII one
    };
    std::vector<std::unique_ptr<PaidClickSessionData>> owned;
    std::vector<PaidClickSession*> slots;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        owned.push_back(std::make_unique<PaidClickSessionData>());
        PaidClickSessionData& s = *owned.back();
        s.clientAddress = "10.1.0." + std::to_string(i);
        s.hasPaid[kSearch] = !sessions[i].empty();
        for (const Met& m : sessions[i])
            s.landings[kSearch].emplace(m.page, Landing(static_cast<std::int32_t>(i), s.clientAddress,
                                                        m.referrer, "", m.resources, 1));
        slots.push_back(&s);
    }
    // Line by line: page, resources, then (session, referrer number) of each visit; the
    // referrers are numbered in the order the lines give them.
    const std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>> expected = {
        {"/B 0", {{2, 0}, {7, 1}}},
        {"/a 9", {{1, 2}, {3, 2}, {3, 3}, {8, 4}}},
        {"/a 10", {{1, 4}, {6, 0}, {9, 5}}},
        {"/a/ 1", {{5, 6}}},
        {"/~ 2", {{10, 7}}},
        {"/\xe9 2", {{10, 7}}},
    };
    for (const int threads : {1, 2, 4}) {
        TempDir dir;
        PaidClickSessionVector all(slots);
        PaidClickRun run;
        run.sessions = &all;
        run.sessionNumberBase = 0;
        run.workFolder = dir.path();
        run.threads = threads;
        ASSERT_TRUE(CollectPaidClickVisits({}, run));
        std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>> lines;
        for (const NoImageLine& line : ReadNoImageFile(dir / kKeywordsNoImagesFileName)) {
            lines.emplace_back(line.landingPage + " " + std::to_string(line.resourceCount),
                               std::vector<std::pair<int, int>>());
            for (const NoImageLine::Visit& v : line.visits)
                lines.back().second.emplace_back(v.sessionNumber, v.referrerNumber);
        }
        EXPECT_EQ(lines, expected) << threads << " threads";
    }
}

TEST(PaidClickVisits, SecondRunAppendsAndKeepsOneNumberPerReferrer) {
    TempDir dir;
    Fixture fixture;
    ASSERT_TRUE(fixture.Collect(dir.path()));
    const std::string dictionary = ReadFileBytes(dir / kReferersPpcFileName);
    ASSERT_TRUE(fixture.Collect(dir.path()));
    EXPECT_EQ(ReadFileBytes(dir / kReferersPpcFileName), dictionary);
    EXPECT_EQ(ReadPaidVisitorFile(dir / kPaidReferrerUsersFileName).size(), 4u);
    EXPECT_EQ(ReadPaidVisitorFile(dir / kPaidSearchUsersFileName).size(), 2u);
    EXPECT_EQ(ReadNoImageFile(dir / kKeywordsNoImagesFileName).size(), 4u);
}

TEST(PaidClickVisits, RunWithoutPaidVisitsTouchesOnlyTheDictionary) {
    TempDir dir;
    dir.Write(kReferersPpcFileName, "5,www.b.example\n2,www.a.example\n");
    dir.Write(kPaidSearchUsersFileName, "kept\n");
    PaidClickSessionData plain;
    plain.clientAddress = "10.1.1.1";
    PaidClickSessionVector sessions({&plain});
    PaidClickRun run;
    run.sessions = &sessions;
    run.workFolder = dir.path();
    ASSERT_TRUE(CollectPaidClickVisits(GlobalReportsDefinition{}, run));
    EXPECT_EQ(ReadFileBytes(dir / kReferersPpcFileName), "2,www.a.example\n5,www.b.example\n");
    EXPECT_EQ(ReadFileBytes(dir / kPaidSearchUsersFileName), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(dir / kPaidReferrerUsersFileName));
    EXPECT_FALSE(std::filesystem::exists(dir / kExtRefNoImagesFileName));
    EXPECT_FALSE(std::filesystem::exists(dir / kKeywordsNoImagesFileName));
    EXPECT_EQ(ReadFileBytes(dir / kAdwordsNoImagesFileName), "");
}

TEST(PaidClickVisits, ExclusionFlagsAndFiltersSetSessionsAside) {
    struct Case {
        const char* name;
        bool spider, robot, filtered, hasFilters;
        bool excludeSpider, excludeAbnormal, excludeHumans;
        bool collected;
    };
    const Case cases[] = {
        {"human", false, false, false, false, false, false, false, true},
        {"spider excluded", true, false, false, false, true, false, false, false},
        {"spider kept", true, false, false, false, false, false, true, true},
        {"robot excluded", false, true, false, false, false, true, false, false},
        {"robot kept", false, true, false, false, true, false, true, true},
        {"human excluded", false, false, false, false, true, true, true, false},
        {"filtered", false, false, true, true, false, false, false, false},
        {"filter verdict unused without filters", false, false, true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PaidClickSessionData s;
        s.clientAddress = "10.2.2.2";
        s.spider = c.spider;
        s.robot = c.robot;
        s.excluded = c.filtered;
        s.hasPaid[kSearch] = true;
        s.paidVisits[kSearch] = {{1, "http://q.example/?q=x", 1, 200, "", 0}};
        s.landings[kSearch].emplace("/p", Landing(1, "10.2.2.2", "http://q.example/?q=x", "", 0, 1));
        PaidClickSessionVector sessions({&s});
        PaidClickRun run;
        run.sessions = &sessions;
        run.hasGlobalFilters = c.hasFilters;
        run.workFolder = dir.path();
        GlobalReportsDefinition def;
        def.excludeSpider = c.excludeSpider;
        def.excludeAbnormalVisits = c.excludeAbnormal;
        def.excludeHumans = c.excludeHumans;
        ASSERT_TRUE(CollectPaidClickVisits(def, run));
        EXPECT_EQ(ReadPaidVisitorFile(dir / kPaidSearchUsersFileName).size(), c.collected ? 1u : 0u);
        EXPECT_EQ(ReadNoImageFile(dir / kKeywordsNoImagesFileName).size(), c.collected ? 1u : 0u);
        EXPECT_EQ(ReadFileBytes(dir / kReferersPpcFileName), c.collected ? "0,http://q.example/\n" : "");
    }
}

TEST(PaidClickVisits, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
    TempDir dir;
    test::ScriptedMessages messages;
    std::filesystem::create_directories(dir / kPaidReferrerUsersFileName / "x");
    Fixture fixture;
    EXPECT_FALSE(fixture.Collect(dir.path()));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.Saw(kPaidReferrerUsersFileName));
    EXPECT_FALSE(messages.Saw(kPaidSearchUsersFileName));
    EXPECT_EQ(ReadPaidVisitorFile(dir / kPaidSearchUsersFileName).size(), 1u);
    EXPECT_FALSE(ReadFileBytes(dir / kReferersPpcFileName).empty());
}

// Handed on, the dictionary's replacement is left to the write it is handed as, which writes
// the file a run without it writes; its failure is told by the function handed with it.
TEST(PaidClickVisits, TheDictionaryHandedOnIsWrittenByTheWriteItIsHandedAs) {
    Fixture fixture;
    TempDir whole;
    whole.Write(kReferersPpcFileName, TwelveReferrers());
    ASSERT_TRUE(fixture.Collect(whole.path()));

    TempDir dir;
    dir.Write(kReferersPpcFileName, TwelveReferrers());
    std::function<bool()> write;
    std::function<void()> failed;
    PaidClickSessionVector sessions(fixture.slots);
    PaidClickRun run;
    run.sessions = &sessions;
    run.sessionNumberBase = 99;
    run.workFolder = dir.path();
    run.replaceBeside = [&](std::function<bool()> w, std::function<void()> f) {
        write = std::move(w);
        failed = std::move(f);
    };
    ASSERT_TRUE(CollectPaidClickVisits({}, run));
    ASSERT_TRUE(write && failed);
    EXPECT_EQ(ReadFileBytes(dir / kReferersPpcFileName), TwelveReferrers()) << "not yet written";
    EXPECT_EQ(ReadFileBytes(dir / kPaidSearchUsersFileName), ReadFileBytes(whole / kPaidSearchUsersFileName));
    ASSERT_TRUE(write());
    EXPECT_EQ(ReadFileBytes(dir / kReferersPpcFileName), ReadFileBytes(whole / kReferersPpcFileName));

    test::ScriptedMessages messages;
    std::filesystem::remove(dir / kReferersPpcFileName);
    std::filesystem::create_directories(dir / kReferersPpcFileName / "x");
    EXPECT_FALSE(write());
    failed();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.Saw(kReferersPpcFileName));
}

TEST(NoImageFiles, LineLayout) {
    TempDir dir;
    NoImageVisit v;
    v.clientAddress = "1.2.3.4";
    v.visitorCookie = "id=9";
    v.referrerNumber = 4;
    v.sessionNumber = 12;
    v.paidVisitCount = 2;
    v.time = 0;
    const NoImageMap map{{"/a", {{0, {}}, {3, {v, v}}}}};
    ASSERT_TRUE(RecordExtRefNoImages(dir.path(), map));
    EXPECT_EQ(ReadFileBytes(dir / kExtRefNoImagesFileName),
              "/a,0\n/a,3,{1.2.3.4,2,id=9,12,4,1992/01/01 00:00:00}"
              "{1.2.3.4,2,id=9,12,4,1992/01/01 00:00:00}\n");
    EXPECT_FALSE(AppendNoImageFile("/dev/full", map, false));

    // Every cut of a written line is refused or read as a sound shorter line, never as other
    // values.
    const std::string text = ReadFileBytes(dir / kExtRefNoImagesFileName);
    const std::string_view line = std::string_view(text).substr(5, text.size() - 6);
    NoImageLine whole;
    ASSERT_TRUE(ParseNoImageLine(line, whole));
    ASSERT_EQ(whole.visits.size(), 2u);
    for (std::size_t n = 0; n < line.size(); ++n) {
        NoImageLine cut;
        const bool read = ParseNoImageLine(line.substr(0, n), cut);
        // "/a,3" alone is a page without visits; a cut after the first group, one visit.
        const std::size_t firstGroupEnd = line.find('}') + 1;
        EXPECT_EQ(read, n == 4 || n == firstGroupEnd) << n;
        if (read && n == firstGroupEnd) {
            ASSERT_EQ(cut.visits.size(), 1u);
            EXPECT_EQ(cut.visits[0].timeText, whole.visits[0].timeText);
        }
    }
}

} // namespace
} // namespace quarn
