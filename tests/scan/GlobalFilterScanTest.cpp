#include "scan/GlobalFilterScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SpiderNames.h"
#include "store/TextDictionary.h"
#include "util/FileTypeClassifier.h"
#include "visitors/SpiderCatalog.h"
#include "visitors/ZoneManager.h"

namespace quarn {
namespace {

GlobalFilter F(int type, bool exclude, std::string t1 = "", std::int32_t l1 = 0, std::int32_t l2 = 0,
               std::string t2 = "") {
    GlobalFilter f;
    f.type = static_cast<std::int16_t>(type);
    f.status = exclude;
    f.target_str1 = std::move(t1);
    f.target_str2 = std::move(t2);
    f.target_long1 = l1;
    f.target_long2 = l2;
    return f;
}

constexpr bool kInc = false;
constexpr bool kExc = true;

HitFilterInput Hit(std::string_view url, std::string_view status = "200", int hour = 10,
                   std::int32_t time = 1000) {
    return HitFilterInput{time, url, status, hour};
}

class HitFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& types = TheFileTypeClassifier();
        types.AddFileType("html", "PAGE");
        types.AddFileType("pdf", "FILE");
        types.AddFileType("gif", "RESOURCE");
    }
};

TEST_F(HitFilterTest, EachHitTypeIncludesAndExcludesByItsCondition) {
    struct Case {
        GlobalFilter filter;
        HitFilterInput hit;
        bool met; // the condition; an include keeps exactly these, an exclude drops exactly these
        const char* what;
    } cases[] = {
        {F(5, kInc, "", 100, 200), Hit("/a", "200", 0, 100), true, "date range: first second belongs"},
        {F(5, kInc, "", 100, 200), Hit("/a", "200", 0, 200), true, "date range: last second belongs"},
        {F(5, kInc, "", 100, 200), Hit("/a", "200", 0, 201), false, "date range: after"},
        {F(6, kInc, ".pdf"), Hit("/doc/x.PDF?v=1"), true, "extension, any case, query cut"},
        {F(6, kInc, ".pdf"), Hit("/doc/x.html"), false, "other extension"},
        {F(7, kInc, "", 0), Hit("/p.html"), true, "file kind 0: pages"},
        {F(7, kInc, "", 1), Hit("/x.pdf"), true, "file kind 1: files"},
        {F(7, kInc, "", 2), Hit("/i.gif"), true, "file kind 2: resources"},
        {F(7, kInc, "", 2), Hit("/p.html"), false, "a page is no resource"},
        {F(8, kInc, "4XX"), Hit("/a", "404"), true, "4XX: 404"},
        {F(8, kInc, "4XX"), Hit("/a", "403"), true, "4XX: 403"},
        {F(8, kInc, "4XX"), Hit("/a", "304"), false, "4XX: 304"},
        {F(8, kInc, "404"), Hit("/a", "404"), true, "404 exactly"},
        {F(8, kInc, "404"), Hit("/a", "403"), false, "404 is not 403"},
        {F(10, kInc, "/shop/"), Hit("/shop/cart"), true, "directory prefix"},
        {F(10, kInc, "/shop/"), Hit("/sho"), false, "a shorter URL does not begin with it"},
        {F(11, kInc, "", 8, 12), Hit("/a", "200", 8), true, "hour 8 of 8-12"},
        {F(11, kInc, "", 8, 12), Hit("/a", "200", 11), true, "hour 11 of 8-12"},
        {F(11, kInc, "", 8, 12), Hit("/a", "200", 12), false, "hour 12 is outside 8-12"},
        {F(21, kInc, "cart"), Hit("/shop/cart?x"), true, "segment"},
        {F(21, kInc, "cart"), Hit("/ca"), false, "segment longer than the URL"},
    };
    for (const Case& c : cases) {
        for (bool orLinking : {false, true}) {
            for (bool exclude : {false, true}) {
                GlobalFilter f = c.filter;
                f.status = exclude;
                HitFilterSet set;
                set.SetGlobalFilters({f});
                EXPECT_EQ(set.Keep(c.hit, orLinking), exclude ? !c.met : c.met)
                    << c.what << (exclude ? " exclude" : " include") << (orLinking ? " OR" : " AND");
            }
        }
    }
}

TEST_F(HitFilterTest, WholePageFilterComparesTheWholeUrlToIncludeAndThePathToExclude) {
    HitFilterSet include, exclude;
    include.SetGlobalFilters({F(29, kInc, "/a.asp")});
    exclude.SetGlobalFilters({F(29, kExc, "/a.asp")});
    EXPECT_FALSE(include.Keep(Hit("/a.asp?id=1"), false));
    EXPECT_TRUE(include.Keep(Hit("/a.asp"), false));
    EXPECT_FALSE(exclude.Keep(Hit("/a.asp?id=1"), false));
    EXPECT_TRUE(exclude.Keep(Hit("/b.asp?id=1"), false));
}

TEST_F(HitFilterTest, FiltersWithoutAHitTestChangeNothing) {
    // Visitor-level types, type 9, type 31 and a file kind outside 0-2.
    for (const GlobalFilter& f :
         {F(9, kInc, "x"), F(12, kInc, "x"), F(31, kInc), F(7, kInc, "", 5), F(3, kInc, "X")}) {
        HitFilterSet set;
        set.SetGlobalFilters({f});
        EXPECT_TRUE(set.Keep(Hit("/a"), false)) << f.type;
        EXPECT_TRUE(set.Keep(Hit("/a"), true)) << f.type;
    }
    HitFilterSet none;
    none.SetGlobalFilters({F(2, kInc, "1.2.3.4"), F(4, kExc, "x")});
    EXPECT_FALSE(none.Present()); // types 0 to 4 never reach the hit level
}

TEST_F(HitFilterTest, AndOrLinkingOfIncludeAndExcludeFilters) {
    const GlobalFilter shop = F(10, kInc, "/shop");
    const GlobalFilter blog = F(10, kInc, "/blog");
    const GlobalFilter errors = F(8, kExc, "404");
    struct Case {
        std::vector<GlobalFilter> filters;
        bool orLinking;
        HitFilterInput hit;
        bool kept;
        const char* what;
    } cases[] = {
        {{shop, blog}, true, Hit("/blog/1"), true, "OR: one include met"},
        {{shop, blog}, true, Hit("/about"), false, "OR: no include met"},
        {{shop, blog}, false, Hit("/blog/1"), false, "AND: one include missed"},
        {{errors}, true, Hit("/about"), true, "OR with only excludes: none met"},
        {{errors}, true, Hit("/about", "404"), false, "OR: an exclude acts at once"},
        {{shop, errors}, false, Hit("/shop/1", "404"), false, "AND: include met, exclude met"},
        {{shop, errors}, false, Hit("/about", "200"), false, "AND: neither met, the include drops it"},
        {{shop, errors}, false, Hit("/shop/1", "200"), true, "AND: include met, exclude not"},
        {{blog, shop, errors}, true, Hit("/shop/1", "404"), false, "OR: exclude wins over a met include"},
    };
    for (const Case& c : cases) {
        HitFilterSet set;
        set.SetGlobalFilters(c.filters);
        EXPECT_EQ(set.Keep(c.hit, c.orLinking), c.kept) << c.what;
    }
}

TEST_F(HitFilterTest, ManyIncludeFiltersInOrModeAreAllCounted) {
    // More include filters than a fixed mark array would hold: the last one still counts.
    GlobalFilterList filters;
    for (int i = 0; i < 60; ++i)
        filters.push_back(F(10, kInc, "/dir" + std::to_string(i) + "/"));
    HitFilterSet set;
    set.SetGlobalFilters(filters);
    EXPECT_TRUE(set.Keep(Hit("/dir59/x"), true));
    EXPECT_FALSE(set.Keep(Hit("/other/x"), true));
}

TEST_F(HitFilterTest, DateRangeFilterSpansTheKeptRecordsAndDerivedFlags) {
    HitFilterSet set;
    const auto derived = set.SetGlobalFilters({F(5, kInc, "", 100, 200), F(8, kInc, "4XX")});
    EXPECT_TRUE(derived.dateFilter);
    EXPECT_TRUE(derived.keepErrorHits);
    EXPECT_EQ(set.FirstKeptTime(), -1);
    for (std::int32_t t : {50, 100, 150, 200, 250})
        set.Keep(Hit("/a", "404", 0, t), false);
    EXPECT_EQ(set.FirstKeptTime(), 100);
    EXPECT_EQ(set.LastKeptTime(), 200);

    HitFilterSet exclude;
    const auto d2 = exclude.SetGlobalFilters({F(5, kExc, "", 100, 200), F(8, kExc, "4XX")});
    EXPECT_FALSE(d2.keepErrorHits); // only an include filter keeps error hits
    for (std::int32_t t : {50, 150, 250})
        exclude.Keep(Hit("/a", "200", 0, t), false);
    EXPECT_EQ(exclude.FirstKeptTime(), 50);
    EXPECT_EQ(exclude.LastKeptTime(), 250);
}

// ---- visitor level ----------------------------------------------------------------------------

class FakeZones : public ZoneManager {
  public:
    FakeZones(std::map<std::string, std::string> byAddress, std::map<std::string, std::string> codes)
        : byAddress_(std::move(byAddress)) {
        for (auto& [name, code] : codes)
            names_.emplace(name, code);
    }
    const std::string& FindZone(std::string_view address, bool, int) const override {
        const auto it = byAddress_.find(std::string(address));
        return it == byAddress_.end() ? Unresolved() : it->second;
    }
    const std::string& FindZoneByNumber(std::uint32_t) const override { return Unresolved(); }
    std::size_t EntryCount() const override { return byAddress_.size(); }

  private:
    std::map<std::string, std::string> byAddress_;
};

struct Visitor {
    std::string address = "10.0.0.1";
    std::string entry = "/index.html";
    std::string landing = "-";
    std::string firstExternal;
    std::string agent = "Mozilla/5.0 (X11; Linux x86_64)";
    std::string user = "-";
    std::string os;
    bool spider = false;
    bool cookie = false;
    bool returning = false;
    bool returningInScan = false;
    std::vector<VisitorFilterHit> hits;
    int kind = 1;
    int net = 1;
    int filesB = 0;
    bool P = false, S = false, R = false, D = false, O = false, Fs = false;
};

class VisitorFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pages_.Insert("/index.html", 1);
        pages_.Insert("/shop/cart", 2);
        pages_.Insert("/search", 3);
        ctx_.pages = &pages_;
        ctx_.countries = &countries_;
        ctx_.predefZones = &predef_;
        ctx_.groups = &groups_;
    }
    bool Out(const Visitor& v, const GlobalFilterList& filters, bool skipHitLists = false) {
        VisitorFilterSubject s;
        s.entryPage = v.entry;
        s.clientAddress = v.address;
        s.landingReferrer = v.landing;
        s.firstExternalReferrer = v.firstExternal;
        s.userAgent = v.agent;
        s.userName = v.user;
        s.osName = v.os;
        s.spider = v.spider;
        s.cookieRecorded = v.cookie;
        s.returningVisitor = v.returning;
        s.returningInScan = v.returningInScan;
        s.hits = v.hits;
        s.kindSeen[v.kind] = true;
        s.netHitCount = v.net;
        s.fileCountB = v.filesB;
        s.paidClick = v.P;
        s.searchPaidClick = v.S;
        s.hasPaidClickRecords = v.R;
        s.noDisplayNetwork = !v.D;
        s.otherPaidSource = v.O;
        s.socialSource = v.Fs;
        return EvaluateVisitorFilters(s, filters, ctx_, skipHitLists);
    }

    TextDictionary pages_;
    FakeZones countries_{{{"10.0.0.1", "FRANCE"}, {"10.0.0.2", "GERMANY"}, {"10.0.0.3", "FRANCE"}},
                         {{"FRANCE", "FR"}, {"GERMANY", "DE"}}};
    FakeZones predef_{{{"10.0.0.1", "Fr-Bretagne"}, {"10.0.0.2", "Fr-Bretagne"}}, {}};
    CountryGroupMap groups_{{"Europe", {u"FRANCE", u"GERMANY"}}};
    VisitorFilterContext ctx_;
};

TEST_F(VisitorFilterTest, EachVisitorTypeIncludesAndExcludesByItsCondition) {
    Visitor base;
    auto with = [&](auto change) {
        Visitor v = base;
        change(v);
        return v;
    };
    const std::vector<VisitorFilterHit> shopHits = {{1, ""}, {2, "item=7"}};
    struct Case {
        GlobalFilter filter;
        Visitor visitor;
        bool met;
        const char* what;
    } cases[] = {
        {F(0, kInc, "", 0), base, true, "kind 0 pages seen"},
        {F(0, kInc, "", 1), base, false, "kind 1 files not seen"},
        {F(0, kInc, "", 2), with([](Visitor& v) { v.kind = 3; }), true, "kind 2 resources seen"},
        {F(1, kInc, "/index.html"), base, true, "entry page"},
        {F(1, kInc, "/other.html"), base, false, "other entry page"},
        {F(2, kInc, "10.0.0.1", 0x0A000001, 0, ""), base, true, "one address, same text"},
        {F(2, kInc, "10.0.0.1", 0x0A000001, 0, ""), with([](Visitor& v) { v.address = "10.0.0.01"; }), false,
         "one address written otherwise does not match its text"},
        {F(2, kInc, "10.0.0.0", 0x0A000000, 0x0A0000FF, "10.0.0.255"), base, true, "address range"},
        {F(2, kInc, "10.0.0.0", 0x0A000000, 0x0A0000FF, "10.0.0.255"),
         with([](Visitor& v) { v.address = "10.0.1.1"; }), false, "outside the range"},
        {F(3, kInc, "FRANCE"), base, true, "country"},
        {F(3, kInc, "FRANCE"), with([](Visitor& v) { v.address = "10.0.0.2"; }), false, "other country"},
        {F(3, kInc, "Europe"), with([](Visitor& v) { v.address = "10.0.0.2"; }), true, "group of countries"},
        {F(3, kInc, "Fr-Bretagne"), base, true, "predefined zone in its country"},
        {F(3, kInc, "Fr-Bretagne"), with([](Visitor& v) { v.address = "10.0.0.2"; }), false,
         "predefined zone given outside its country"},
        {F(4, kInc, "google"), with([](Visitor& v) { v.firstExternal = "http://www.google.fr/"; }), true,
         "referrer: first external when the landing one is -"},
        {F(4, kInc, "google"), with([](Visitor& v) {
             v.landing = "http://bing.com/";
             v.firstExternal = "http://google.fr/";
         }),
         false, "referrer: landing referrer first"},
        {F(12, kInc, "Linux"), base, true, "agent"},
        {F(14, kInc), with([](Visitor& v) { v.spider = true; }), true, "spider"},
        {F(14, kInc), base, false, "not a spider"},
        {F(15, kInc, "/shop/"), with([&](Visitor& v) { v.hits = shopHits; }), true, "a hit in a directory"},
        {F(15, kInc, "/shop/"), base, false, "no hit at all"},
        {F(16, kInc, "/shop/cart"), with([&](Visitor& v) { v.hits = shopHits; }), true, "a hit on a page"},
        {F(17, kInc, "ann"), with([](Visitor& v) { v.user = "ann"; }), true, "user name"},
        {F(18, kInc, "/shop/cart"), with([&](Visitor& v) { v.hits = shopHits; }), false, "page visited"},
        {F(18, kInc, "/shop/cart"), base, true, "no hit: page not visited"},
        {F(19, kInc, "/shop/"), base, true, "no hit: directory not visited"},
        {F(20, kInc, "item=7"), with([&](Visitor& v) { v.hits = shopHits; }), true, "URL with its query"},
        {F(20, kInc, "item=7"), with([](Visitor& v) {
             v.hits = {{99, "item=7"}};
         }),
         false, "a page the cache does not know is passed over"},
        {F(22, kInc), with([](Visitor& v) { v.net = 0; }), true, "no page and no file B"},
        {F(22, kInc), with([](Visitor& v) {
             v.net = 0;
             v.filesB = 1;
         }),
         false, "a file B"},
        {F(23, kInc), with([](Visitor& v) { v.cookie = true; }), true, "cookie recorded"},
        {F(24, kInc), base, true, "no cookie recorded"},
        {F(27, kInc), with([](Visitor& v) { v.user = "bob"; }), true, "authenticated"},
        {F(28, kInc), base, true, "not authenticated (-)"},
        {F(30, kInc, "Linux"), base, true, "OS from the agent when the name is empty"},
        {F(30, kInc, "Linux"), with([](Visitor& v) { v.os = "Windows 7"; }), false, "OS name decides"},
        {F(13, kInc), with([](Visitor& v) { v.returningInScan = true; }), true, "returning in the scan"},
        {F(13, kInc), with([](Visitor& v) {
             v.returning = true;
             v.cookie = true;
         }),
         true, "returning by cookie"},
        {F(13, kInc), with([](Visitor& v) { v.returning = true; }), false,
         "returning flag without cookie or user name is cleared"},
    };
    for (const Case& c : cases) {
        for (bool orLinking : {false, true}) {
            ctx_.filterOr = orLinking;
            GlobalFilter inc = c.filter, exc = c.filter;
            inc.status = false;
            exc.status = true;
            EXPECT_EQ(Out(c.visitor, {inc}), !c.met) << c.what << " include" << (orLinking ? " OR" : " AND");
            if (c.filter.type == 2 && !HasFilterText(c.filter.target_str2))
                continue;                     // exclude by number, below
            if (c.filter.type == 4) continue; // exclude rule, below
            EXPECT_EQ(Out(c.visitor, {exc}), c.met) << c.what << " exclude" << (orLinking ? " OR" : " AND");
        }
    }
}

TEST_F(VisitorFilterTest, ExcludeFormsThatDifferFromTheInclude) {
    Visitor v;
    v.address = "10.0.0.01"; // the same number written with a leading zero
    EXPECT_TRUE(Out(v, {F(2, kExc, "10.0.0.1", 0x0A000001)}));
    v.address = "10.0.0.2";
    EXPECT_FALSE(Out(v, {F(2, kExc, "10.0.0.1", 0x0A000001)}));
    v.address = "2001:db8::1"; // IPv6: the address filter has no effect
    EXPECT_FALSE(Out(v, {F(2, kInc, "10.0.0.1", 0x0A000001)}));

    Visitor r;
    r.landing = "http://a.example/long-landing";
    r.firstExternal = "http://google.fr/";
    EXPECT_FALSE(Out(r, {F(4, kExc, "google")})); // landing long enough: only it is searched
    r.landing = "-";
    EXPECT_TRUE(Out(r, {F(4, kExc, "google")}));
}

TEST_F(VisitorFilterTest, PaidClickRules) {
    struct Case {
        int type;
        int l1;
        bool P, S, R, D, O, Fs;
        bool includeMet, excludeMet;
    } cases[] = {
        {25, 0, false, false, false, false, false, false, false, false},
        {25, 0, false, false, true, false, false, false, true, true},
        {25, 1, false, true, false, false, false, false, true, true},
        {25, 1, false, false, true, false, true, false, false, false},
        {25, 1, false, false, true, true, true, false, true, false},
        {25, 2, false, false, false, false, true, false, true, true},
        {25, 2, false, true, false, false, true, false, true, false},
        {25, 5, true, true, true, true, true, true, false, false},
        {26, 0, false, false, false, false, false, false, true, true},
        {26, 0, false, false, true, false, false, false, false, true},
        {26, 1, false, false, false, false, false, false, true, true},
        {26, 2, false, false, false, false, true, false, false, false},
        {26, 5, true, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        Visitor v;
        v.P = c.P, v.S = c.S, v.R = c.R, v.D = c.D, v.O = c.O, v.Fs = c.Fs;
        EXPECT_EQ(Out(v, {F(c.type, kInc, "", c.l1)}), !c.includeMet) << c.type << "/" << c.l1;
        EXPECT_EQ(Out(v, {F(c.type, kExc, "", c.l1)}), c.excludeMet) << c.type << "/" << c.l1;
    }
}

TEST_F(VisitorFilterTest, LinkingScopeAndSkippedTests) {
    Visitor v;
    v.hits = {{2, ""}};
    EXPECT_FALSE(Out(v, {}));
    ctx_.filterOr = true;
    EXPECT_FALSE(Out(v, {F(17, kInc, "ann"), F(12, kInc, "Linux")}));
    EXPECT_TRUE(Out(v, {F(17, kInc, "ann"), F(12, kInc, "Windows")}));
    EXPECT_FALSE(Out(v, {F(14, kExc)})); // only an exclude, not met
    ctx_.filterOr = false;
    EXPECT_TRUE(Out(v, {F(17, kInc, "ann"), F(12, kInc, "Linux")}));
    // Hit-level types have no effect on a session.
    EXPECT_FALSE(Out(v, {F(10, kInc, "/nowhere"), F(5, kInc, "", 1, 2)}));
    // Skipping the hit lists leaves out the walking types and an excluding type 30.
    EXPECT_TRUE(Out(v, {F(18, kInc, "/shop/cart")}));
    EXPECT_FALSE(Out(v, {F(18, kInc, "/shop/cart")}, true));
    EXPECT_FALSE(Out(v, {F(30, kExc, "Linux")}, true));
    // Scope 1: returning visitors are not tested.
    ctx_.filterScope = 1;
    EXPECT_FALSE(Out(v, {F(13, kInc)}));
    EXPECT_FALSE(Out(v, {F(13, kExc)}));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(SpiderClassification, FirstApplyingCaseDecidesAndTheTallyLeavesOutFilteredSessions) {
    SpiderCollections spiders;
    spiders.patterns = {{"Googlebot", "Google"}};
    AddSpiderIpRange(spiders, "66.249.*", "", "Google range");
    struct Case {
        const char* what;
        bool scam, spider, robots, referrer, scanRobots;
        int pages;
        const char* agent;
        const char* address;
        bool filteredOut;
        bool expectSpider;
        const char* expectName;
        bool expectClassified;
        bool expectTally;
    } cases[] = {
        {"scam marker", true, false, false, false, false, 1, "Mozilla", "1.2.3.4", false, true,
         "(Ponzi sheme - scam)", true, true},
        {"spider by its agent gets a name", false, true, false, false, false, 1, "Googlebot/2.1", "1.2.3.4",
         false, true, "Google", true, true},
        {"robots.txt without referrer", false, false, true, false, true, 1, "Mozilla", "1.2.3.4", false, true,
         "Others", true, true},
        {"robots.txt with referrer, by address", false, false, true, true, true, 1, "Mozilla", "66.249.1.1",
         false, true, "Google range", true, true},
        {"scan asked robots.txt, session did not: agent pattern", false, false, false, false, true, 1,
         "Googlebot", "1.2.3.4", false, true, "Google", true, true},
        {"no robots.txt anywhere: a person", false, false, false, false, false, 1, "Mozilla", "1.2.3.4",
         false, false, "", true, false},
        {"filtered-out spider is not tallied", false, true, false, false, false, 1, "Googlebot", "1.2.3.4",
         true, true, "Google", true, false},
    };
    for (const Case& c : cases) {
        bool scanFlag = c.scanRobots;
        SpiderCatalog catalogue(scanFlag, spiders);
        SpiderClassSubject s;
        s.scamMarker = c.scam;
        s.spider = c.spider;
        s.requestedRobotsTxt = c.robots;
        s.hasReferrer = c.referrer;
        s.pageCount = c.pages;
        s.userAgent = c.agent;
        s.clientAddress = c.address;
        s.hitCount = 3;
        s.filteredOut = c.filteredOut;
        s.filtersEvaluated = c.filteredOut;
        s.evaluateFilters = [] { return false; };
        ClassifySessionSpider(s, catalogue, c.scanRobots);
        EXPECT_EQ(s.spider, c.expectSpider) << c.what;
        EXPECT_EQ(s.spiderName, c.expectName) << c.what;
        EXPECT_EQ(s.classified, c.expectClassified) << c.what;
        EXPECT_EQ(!catalogue.GetTallies().empty(), c.expectTally) << c.what;
        // Once classified, a second call changes nothing.
        const auto tallies = catalogue.GetTallies().size();
        ClassifySessionSpider(s, catalogue, c.scanRobots);
        EXPECT_EQ(catalogue.GetTallies().size(), tallies) << c.what;
    }
}

TEST(SpiderClassification, AFilteredOutSessionWithoutATestStaysUnclassified) {
    SpiderCollections none;
    bool scanFlag = true;
    SpiderCatalog catalogue(scanFlag, none);
    SpiderClassSubject s;
    s.hasReferrer = true; // and no address ranges: no test applies
    s.filteredOut = s.filtersEvaluated = true;
    ClassifySessionSpider(s, catalogue, true);
    EXPECT_FALSE(s.classified);
}

} // namespace
} // namespace quarn
