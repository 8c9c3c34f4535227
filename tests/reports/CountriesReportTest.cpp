#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>

#include "ReportRowsSupport.h"
#include "reports/CountriesReport.h"
#include "visitors/CountryManager.h"

namespace quarn {
namespace {

using test::At;

const std::vector<int> kCountryColumns = {85, 81, 79, 0, 78, 116, 100, 83, 0x2000 + 7, 0x2000 + 17};

class CountriesReport : public test::ReportRowsTest {
  protected:
    ZoneOfSession Zones() const {
        return [](const ReportSession& s) -> std::string {
            static const std::map<std::string, std::string, std::less<>> zones = {
                {"10.0.0.1", "FRANCE"}, {"10.0.0.2", "GERMANY"}, {"10.0.0.3", "UNITED STATES"}};
            auto it = zones.find(s.ClientAddress());
            return it == zones.end() ? "UNRESOLVED" : it->second;
        };
    }
    ReportSession& Visit(const char* address, std::int32_t duration = 0) {
        const std::int32_t t = At(2009, 3, 7, 10);
        ReportSession& s = duration > 0 ? Add({{t}, {t + duration}}) : Add({{t}});
        s.SetClientAddress(address);
        return s;
    }
    // count visits over `distinct` addresses of the network "10.<net>.": visit i is timed, IPv6,
    // a spider's, behind the AOL proxy or filtered out when i is a multiple of that period (0:
    // never).
    struct Periods {
        int timed = 0, ipv6 = 0, spider = 0, aol = 0, filtered = 0;
    };
    void ManyVisits(int count, int distinct, int net, Periods every) {
        const auto each = [](int i, int period) { return period != 0 && i % period == 0; };
        for (int i = 0; i < count; ++i) {
            const int a = i % distinct;
            const std::string& address = addresses_.emplace_back(
                "10." + std::to_string(net) + "." + std::to_string(a / 256) + "." + std::to_string(a % 256));
            ReportSession& s = Visit(address.c_str(), each(i, every.timed) ? 60 : 0);
            s.ipv6 = each(i, every.ipv6);
            s.spider = each(i, every.spider);
            s.aol = each(i, every.aol);
            s.filteredOut = each(i, every.filtered);
        }
    }
    static std::string ByFamilyAndLastDigit(const ReportSession& s) {
        return s.ipv6 ? "GERMANY" : s.ClientAddress().back() % 3 == 0 ? "FRANCE" : "UNRESOLVED";
    }

    std::deque<std::string> addresses_;
};

TEST_F(CountriesReport, RowsByVisitsWithTheAolTrafficAndEstimateOnTheUnitedStates) {
    const ResultTable t = Table(8, kCountryColumns);
    goalTypes_[17] = kActionComingBack;
    definition_.excludeSpider = true;
    ReportSession& fr = Visit("10.0.0.1", 120);
    fr.returning = true;
    fr.timedLength = 60;
    Goals(fr, {{7, 1}, {17, 1}});
    Goals(Visit("10.0.0.1"), {{7, 0}, {17, 0}});
    ReportSession& de = Visit("10.0.0.2");
    de.returning = true;
    Goals(de, {{7, 1}, {17, 1}});
    ReportSession& aol = Add(
        {{At(2009, 3, 7, 11), 1}, {At(2009, 3, 7, 11), 1}, {At(2009, 3, 7, 11), 1}, {At(2009, 3, 7, 11), 1}});
    aol.aol = true;
    aol.SetClientAddress("172.16.0.1");
    Visit("10.0.0.3");
    Visit("192.168.1.1");
    Visit("10.0.0.1").spider = true;
    ReportRunInputs in = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 11));
    in.aolRatio = 0.5;
    const ReportOutput out = BuildCountriesReport(t, definition_, in, Zones());
    EXPECT_EQ(aolEstimate_, 2); // five counted sessions x 0.5

    // Equal visits: the name that sorts later first.
    struct Row {
        const char* name;
        int visits, hits, pages;
        double kb;
        const char* time;
        const char* share;
        const char* lengthText;
        int lengthCount;
        const char* rate7;
        int count7;
        const char* rate17;
        int count17;
    } rows[] = {
        {AolCountryName().c_str(), 3, 5, 5, 5.0, "    -", "0.00", "    -", 0, "  0.00", 3, "  0.00", 3},
        {"FRANCE", 2, 3, 3, 3.0, "2:00", "50.00", " 1.00", 1, " 50.00", 2, "100.00", 1},
        {"UNRESOLVED", 1, 1, 1, 1.0, "    -", "0.00", "    -", 0, "  0.00", 1, "  0.00", 1},
        // Every visit returning: the coming-back goal has no denominator.
        {"GERMANY", 1, 1, 1, 1.0, "    -", "100.00", "    -", 0, "100.00", 1, "   ?  ", 0},
    };
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const auto& r = out.rows[i];
        const Row& e = rows[i];
        EXPECT_EQ(le::GetI32(r.data()), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(Text(t, r, 85), e.name);
        EXPECT_EQ(Int(t, r, 81), e.visits) << e.name;
        EXPECT_EQ(Int(t, r, 79), e.hits) << e.name;
        EXPECT_EQ(Int(t, r, 0), e.pages) << e.name;
        EXPECT_DOUBLE_EQ(Real(t, r, 78), e.kb) << e.name;
        EXPECT_EQ(Text(t, r, 116), e.time) << e.name;
        EXPECT_EQ(Returning(t, r), std::make_pair(std::string(e.share), e.visits)) << e.name;
        const ResultCell length = CellOf(t, r, 83);
        EXPECT_EQ(length.text, e.lengthText) << e.name;
        EXPECT_EQ(length.count, e.lengthCount) << e.name;
        EXPECT_EQ(Goal(t, r, 0x2000 + 7), std::make_pair(std::string(e.rate7), e.count7)) << e.name;
        EXPECT_EQ(Goal(t, r, 0x2000 + 17), std::make_pair(std::string(e.rate17), e.count17)) << e.name;
    }
    EXPECT_EQ(out.references, (RefRows{{1, {-1, 4}}, {2, {0, 1}}, {3, {5}}, {4, {2}}}));
    ASSERT_EQ(out.totals.size(), 4u);
    EXPECT_EQ(out.totals[0].integer, 7);  // visits
    EXPECT_EQ(out.totals[1].integer, 10); // hits
    EXPECT_EQ(out.totals[2].integer, 10); // pages
    EXPECT_DOUBLE_EQ(out.totals[3].real, 10.0);
}

TEST_F(CountriesReport, EstimateOnlyOnceAndAolTrafficAlone) {
    const ResultTable t = Table(8, {85, 81, 79});
    Add({{At(2009, 3, 7, 11)}, {At(2009, 3, 7, 11)}}).aol = true;
    ReportRunInputs in = Inputs(At(2009, 3, 7, 11), At(2009, 3, 7, 11));
    in.aolRatio = 0.5;
    // No counted session: the estimate stays 0 and the row holds the AOL traffic, unreferenced.
    ReportOutput out = BuildCountriesReport(t, definition_, in, Zones());
    EXPECT_EQ(aolEstimate_, 0);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(Text(t, out.rows[0], 85), "UNITED STATES");
    EXPECT_EQ(Int(t, out.rows[0], 79), 2);
    EXPECT_EQ(Int(t, out.rows[0], 81), 0);
    EXPECT_TRUE(out.references.empty());

    // An estimate of an earlier report stays as it is.
    Visit("10.0.0.1");
    aolEstimate_ = 9;
    out = BuildCountriesReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 11)), Zones());
    EXPECT_EQ(aolEstimate_, 9);
    ReportRunInputs again = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 11));
    again.aolRatio = 0.5;
    out = BuildCountriesReport(t, definition_, again, Zones());
    EXPECT_EQ(aolEstimate_, 9);
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(Int(t, out.rows[0], 81), 9);
    EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{-1}));
}

TEST_F(CountriesReport, ADefinitionWithoutACountColumnShowsAMessageAndWritesNothing) {
    const ResultTable t = Table(8, {85, 78});
    Visit("10.0.0.1");
    const ReportOutput out =
        BuildCountriesReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), Zones());
    EXPECT_TRUE(out.rows.empty());
    EXPECT_FALSE(out.failure.empty());
    const auto refs = dir_ / "clPathRefs";
    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 8, out, refs));
    EXPECT_TRUE(messages_.Saw("countries report"));
    EXPECT_EQ(db_.getNbRecords(path_, t.name), 0);
    EXPECT_FALSE(ReadTableTotals(db_, path_, t.name));
    EXPECT_FALSE(ReadRefBlock(refs, 8));
}

TEST_F(CountriesReport, VisitLengthsAverageOverTheTimedSessions) {
    const ResultTable t = Table(8, {85, 81, 83});
    Visit("10.0.0.1").timedLength = 5990;
    Visit("10.0.0.1").timedLength = 6010;
    Visit("10.0.0.1"); // no timed length: not in the average
    Visit("10.0.0.2").timedLength = 90;
    const ReportOutput out =
        BuildCountriesReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), Zones());
    ASSERT_EQ(out.rows.size(), 2u);
    // 100 minutes take six characters; the count keeps the last four bytes.
    const ResultCell fr = CellOf(t, out.rows[0], 83);
    EXPECT_EQ(fr.text, "100.00");
    EXPECT_EQ(fr.count, 2);
    const ResultCell de = CellOf(t, out.rows[1], 83);
    EXPECT_EQ(de.text, " 1.50");
    EXPECT_EQ(de.count, 1);

    // A cumulative project derives the cell again from the summed lengths and counts.
    ASSERT_EQ(out.sums.at(1).size(), 4u);
    EXPECT_EQ(out.sums.at(1)[2], 12000.0);
    EXPECT_EQ(out.sums.at(1)[3], 2.0);
    std::vector<double> merged = out.sums.at(1);
    merged[2] += out.sums.at(2)[2];
    merged[3] += out.sums.at(2)[3];
    std::vector<unsigned char> row = out.rows[0];
    DeriveCountriesCells(t, row, merged, 1);
    const ResultCell both = CellOf(t, row, 83);
    EXPECT_EQ(both.text, "67.17"); // 12,090 s over 3 visits
    EXPECT_EQ(both.count, 3);
}

TEST_F(CountriesReport, AVisitGoingOnFromThePreviousRunAddsNoVisitLength) {
    const ResultTable t = Table(8, {85, 81, 83});
    Visit("10.0.0.1").timedLength = 60;
    ReportSession& rest = Visit("10.0.0.1");
    rest.timedLength = 600;
    rest.continues = true;
    const ReportOutput out =
        BuildCountriesReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), Zones());
    ASSERT_EQ(out.rows.size(), 1u);
    const ResultCell fr = CellOf(t, out.rows[0], 83);
    EXPECT_EQ(fr.text, " 1.00");
    EXPECT_EQ(fr.count, 1);
}

TEST_F(CountriesReport, EachAddressIsPlacedOnceForEachOfItsFamiliesAndListsItsSessionsInOrder) {
    const ResultTable t = Table(8, {85, 81});
    std::map<std::pair<std::string, bool>, int> asked;
    const ZoneOfSession zones = [&asked](const ReportSession& s) -> std::string {
        ++asked[{std::string(s.ClientAddress()), s.ipv6}];
        return s.ipv6 ? "GERMANY" : "FRANCE";
    };
    Visit("::1").ipv6 = true;
    Visit("::1");
    Visit("::1").ipv6 = true;
    Visit("::1");
    Visit("10.0.0.9");
    // Views out of entry order still give ascending references without repeats.
    ReportSession& late = Visit("10.0.0.9");
    late.entryIndex = 0;
    const ReportOutput out =
        BuildCountriesReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), zones);
    EXPECT_EQ(asked, (std::map<std::pair<std::string, bool>, int>{
                         {{"10.0.0.9", false}, 1}, {{"::1", false}, 1}, {{"::1", true}, 1}}));
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(Text(t, out.rows[0], 85), "FRANCE");
    EXPECT_EQ(Int(t, out.rows[0], 81), 4);
    EXPECT_EQ(Text(t, out.rows[1], 85), "GERMANY");
    EXPECT_EQ(Int(t, out.rows[1], 81), 2);
    EXPECT_EQ(out.references, (RefRows{{1, {0, 1, 3, 4}}, {2, {0, 2}}}));
}

TEST_F(CountriesReport, ThreadsPlaceTheAddressesAsOneThreadDoes) {
    const ResultTable t = Table(8, {85, 81, 79, 116});
    ManyVisits(3000, 2100, 0, {.timed = 5, .ipv6 = 13, .spider = 17});
    definition_.excludeSpider = true;
    const ZoneOfSession zones = ByFamilyAndLastDigit;
    const ReportRunInputs in = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10));
    const ReportOutput one = BuildCountriesReport(t, definition_, in, zones);
    const ReportOutput many = BuildCountriesReport(t, definition_, in, zones, 4);
    EXPECT_EQ(many.rows, one.rows);
    EXPECT_EQ(many.references, one.references);
    EXPECT_EQ(many.sums, one.sums);
    ASSERT_EQ(one.rows.size(), 3u);
}

TEST_F(CountriesReport, PlacesWorkedOutBeforeTheTrailsGiveTheReportOfPlacesWorkedOutAtItsTurn) {
    const ResultTable t = Table(8, {85, 81, 79, 116});
    ManyVisits(2500, 1700, 1, {.timed = 7, .ipv6 = 11, .spider = 17, .aol = 19, .filtered = 23});
    definition_.excludeSpider = true;
    std::atomic<int> asked{0};
    const ZoneOfSession zones = [&asked](const ReportSession& s) {
        ++asked;
        return ByFamilyAndLastDigit(s);
    };
    const ReportRunInputs in = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10));
    const ReportOutput atTurn = BuildCountriesReport(t, definition_, in, zones);
    const int askedAtTurn = asked.exchange(0);
    struct Case {
        const char* name;
        int threads;
        bool forOtherSessions; // places of other inputs are not taken: the report places afresh
    };
    for (const Case c : {Case{"one thread", 1, false}, Case{"four threads", 4, false},
                         Case{"places of other sessions", 4, true}}) {
        SCOPED_TRACE(c.name);
        CountryPlaces placed = PlaceCountries(definition_, in, zones, c.threads);
        EXPECT_EQ(asked.exchange(0), askedAtTurn);
        if (c.forOtherSessions) placed.placeOfSession.pop_back();
        const ReportOutput out = BuildCountriesReport(t, definition_, in, zones, c.threads, &placed);
        EXPECT_EQ(asked.exchange(0), c.forOtherSessions ? askedAtTurn : 0);
        EXPECT_EQ(out.rows, atTurn.rows);
        EXPECT_EQ(out.references, atTurn.references);
        EXPECT_EQ(out.sums, atTurn.sums);
    }
    ASSERT_EQ(atTurn.rows.size(), 3u); // the three zones
}

TEST_F(CountriesReport, NamesComeFromTheCountryListOfTheImportedRanges) {
    CountryManager countries;
    countries.Open({dir_ / "db"}, dir_ / "db" / kCountryRangeFileName);
    const auto imported =
        countries.ImportRanges(dir_.Write("ranges.txt", "France,193.0.0.0-193.0.7.255\n"
                                                        "Belgium,10.0.0.0-10.0.0.255\n"
                                                        "United States,8.8.8.0-8.8.8.255\n"));
    ASSERT_EQ(imported.ranges, 3);
    const ResultTable t = Table(8, {85, 81, 79});
    Visit("193.0.4.1");
    Visit("193.0.4.2");
    Visit("10.0.0.7");
    Visit("8.8.8.8");
    Visit("172.20.0.1");
    Add({{At(2009, 3, 7, 11)}}).aol = true;
    ReportRunInputs in = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 11));
    in.aolRatio = 0.5;
    const ReportOutput out = BuildCountriesReport(t, definition_, in, [&](const ReportSession& s) {
        return countries.FindZone(s.ClientAddress(), s.ipv6);
    });
    // Five counted sessions: an estimate of 2 joins the United States row of 8.8.8.8.
    struct Row {
        std::string name;
        int visits, hits;
    } rows[] = {{AolCountryName(), 3, 2}, {"FRANCE", 2, 2}, {"UNRESOLVED", 1, 1}, {"BELGIUM", 1, 1}};
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        EXPECT_EQ(Text(t, out.rows[i], 85), rows[i].name);
        EXPECT_EQ(Int(t, out.rows[i], 81), rows[i].visits) << rows[i].name;
        EXPECT_EQ(Int(t, out.rows[i], 79), rows[i].hits) << rows[i].name;
    }
    EXPECT_EQ(countries.CodeOfName(AolCountryName()), "US");
}

} // namespace
} // namespace quarn
