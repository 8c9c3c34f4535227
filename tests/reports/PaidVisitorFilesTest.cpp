#include "reports/PaidVisitorFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::TempDir;

TEST(PaidVisitorFiles, SearchReferrerReducedToItsSearchWords) {
    struct Case {
        const char* referrer;
        const char* written;
    };
    const Case cases[] = {
        {"http://www.g.example/search?hl=en&q=blue+shoes&start=10",
         "http://www.g.example/search?q=blue+shoes"},
        {"http://s.example/find?query=red", "http://s.example/find?q=red"},
        {"http://s.example/find?keyword=lamp", "http://s.example/find?q=lamp"},
        {"http://s.example/find?q=&lang=en", "http://s.example/find?q="},
        {"http://s.example/find?id=5", "http://s.example/find"},
        {"http://s.example/find?q=", "http://s.example/find"},
        {"http://s.example/find?x=1&oq=tea&kw=cup", "http://s.example/find?q=tea"},
        {"http://s.example/find?searchfor=a+b", "http://s.example/find?q=a+b"},
        {"http://s.example/find", "http://s.example/find"},
        {"?", "?"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReduceToSearchWords(c.referrer), c.written) << c.referrer;
}

TEST(PaidVisitorFiles, LineLayoutOfOneVisitAndOfNone) {
    PaidVisitorRecord r;
    r.sessionNumber = 12;
    r.clientAddress = "192.0.2.7";
    r.visits.push_back({1040, "www.host.example", 17, 200, "", 0});
    EXPECT_EQ(FormatPaidVisitorLine(r, false),
              "12\t192.0.2.7\t\t0\t0\t-1\t{{1040\t17\twww.host.example\tnone\t}}\n");
    r.visits.clear();
    EXPECT_EQ(FormatPaidVisitorLine(r, true), "12\t192.0.2.7\t\t0\t0\t-1\t{}\n");
}

TEST(PaidVisitorFiles, ReaderRefusesDamagedLines) {
    const char* damaged[] = {
        "",
        "12\t1.2.3.4\t\t0\t0\t-1\t",
        "12\t1.2.3.4\t\t0\t0\t{}",
        "x\t1.2.3.4\t\t0\t0\t-1\t{}",
        "12\t1.2.3.4\t\t0\t0\t-1\t{{1\t2\tr\tnone}}",
        "12\t1.2.3.4\t\t0\t0\t-1\t{{1\t2\tr\tnone\t},}",
        "12\t1.2.3.4\t\t0\t0\t-1\t{{1\t2\tr\tnone\t}",
    };
    for (const char* line : damaged) {
        PaidVisitorLine out;
        EXPECT_FALSE(ParsePaidVisitorLine(line, out)) << line;
    }
    PaidVisitorLine out;
    ASSERT_TRUE(ParsePaidVisitorLine("*5\t1.2.3.4\t-\t1\t0\t3\t240\t{}", out));
    EXPECT_TRUE(out.marked);
    EXPECT_EQ(out.sessionNumber, 5);
    EXPECT_EQ(out.stayTime, 240);
}

TEST(PaidVisitorFiles, EveryCutOfAWrittenLineIsReadOrRefusedWhole) {
    PaidVisitorRecord r;
    r.sessionNumber = 40;
    r.clientAddress = "a,b{c}";
    r.visitorCookie = "k\tv";
    r.visits.push_back({7, "http://s.example/?q=x,y}", 3, 200, "id{1}", 0});
    r.visits.push_back({8, "http://s.example/?q=z", 4, 200, "", 0});
    std::string line = FormatPaidVisitorLine(r, true);
    line.pop_back();
    PaidVisitorLine whole;
    ASSERT_TRUE(ParsePaidVisitorLine(line, whole));
    EXPECT_EQ(whole.clientAddress, r.clientAddress);
    EXPECT_EQ(whole.visitorCookie, r.visitorCookie);
    ASSERT_EQ(whole.visits.size(), 2u);
    EXPECT_EQ(whole.visits[0].text, "http://s.example/?q=x,y}");
    EXPECT_EQ(whole.visits[0].second, "id{1}");
    for (std::size_t n = 0; n < line.size(); ++n) {
        PaidVisitorLine cut;
        EXPECT_FALSE(ParsePaidVisitorLine(std::string_view(line).substr(0, n), cut)) << n;
    }
}

TEST(PaidVisitorFiles, AppendToAFullDeviceIsAFailure) {
    PaidVisitorRecord r;
    r.visits.push_back({1, "www.a.example", 2, 200, "", 0});
    EXPECT_FALSE(AppendPaidVisitorFile("/dev/full", {r}, false));
    EXPECT_TRUE(AppendPaidVisitorFile("/dev/full", {}, false)); // nothing to write
}

TEST(PaidVisitorFiles, DictionaryWrittenCutBeforeTheQueryAndReadBackUnderTheSameKey) {
    TempDir dir;
    ReferrerDictionary map{{"http://a.example/p?x=1", 4}, {"?", 2}, {"b,{c}", 9}};
    ASSERT_TRUE(WritePaidReferrerDictionary(dir.path(), map));
    EXPECT_EQ(ReadFileBytes(dir / kReferersPpcFileName), "2,?\n9,b\\2C\\7Bc\\7D\n4,http://a.example/p\n");

    ReferrerDictionary read;
    std::map<std::int32_t, std::string> names;
    EXPECT_EQ(LoadReferersPpc(dir / kReferersPpcFileName, read, &names), 10);
    const ReferrerDictionary expected{{"?", 2}, {"b,{c}", 9}, {"http://a.example/p", 4}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(names.at(9), "b,{c}");

    // The engine's shortened reading.
    read.clear();
    LoadReferersPpc(dir / kReferersPpcFileName, read, nullptr, 8);
    EXPECT_EQ(read.count("http://a"), 1u);
}

TEST(PaidVisitorFiles, DictionaryReaderSkipsDamagedLines) {
    TempDir dir;
    dir.Write(kReferersPpcFileName, "3,a\nnone\nx,b\n-4,c\n99999999999,d\n1,a\n5,e?q=1\r\n");
    ReferrerDictionary read;
    EXPECT_EQ(LoadReferersPpc(dir / kReferersPpcFileName, read), 6);
    const ReferrerDictionary expected{{"a", 3}, {"e", 5}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(LoadReferersPpc(dir / "missing", read), 0);
}

} // namespace
} // namespace quarn
