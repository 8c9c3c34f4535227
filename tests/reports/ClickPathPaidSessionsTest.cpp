#include "reports/ClickPathPaidSessions.h"

#include <gtest/gtest.h>

#include <string>

#include "../scan/SessionFixture.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "reports/BrowserNumbering.h"
#include "reports/NoImageFiles.h"
#include "reports/PaidClickVisits.h"
#include "reports/PaidVisitorFiles.h"

namespace quarn {
namespace {

const std::string kAdClick = "http://www.google.com/aclk?sa=l&ai=XYZ123&num=1&q=red+shoes&adurl=";
const std::string kLongAgent = "Mozilla/5.0 (X11; Linux x86_64; rv:1.0) " + std::string(300, 'p');

void AddGoogle(test::SessionFixture& f) {
    SearchEngineDef e;
    e.pattern = "www.google.";
    e.name = "www.google.";
    f.ctx.settings.engines.push_back(e);
}

TEST(ClickPathPaidSessions, ScannedSessionsReachTheFilesThroughTheView) {
    test::TempDir dir;
    test::SessionFixture search;
    AddGoogle(search);
    search.Feed(
        {{.second = 0, .url = "/shoes.html", .referrer = kAdClick, .agent = "Short/1.0", .cookie = "ck9"},
         {.second = 5, .url = "/shoes.html", .referrer = "-", .agent = kLongAgent, .cookie = "ck9"}});
    test::SessionFixture partner;
    partner.ctx.settings.markedReferrers = {"www.partner.example"};
    partner.Feed({{.second = 0,
                   .url = "/offer.html",
                   .referrer = "http://www.partner.example/list",
                   .address = "2001:db8::5"}});

    ClickPathPaidSession searchView(search.Session(), nullptr, nullptr);
    ClickPathPaidSession partnerView(partner.Session(), nullptr, nullptr);
    EXPECT_TRUE(searchView.HasPaidVisits(PaidKind::Search));
    EXPECT_FALSE(searchView.HasPaidVisits(PaidKind::Referrer));
    EXPECT_TRUE(partnerView.HasPaidVisits(PaidKind::Referrer));
    EXPECT_EQ(searchView.BrowserText(), kLongAgent);

    PaidClickSessionVector sessions({&searchView, &partnerView});
    ASSERT_TRUE(NumberSessionsByKey(sessions, false, dir / kLongBrowsersFileName));
    EXPECT_EQ(search.Session().browserNumber, 1);
    EXPECT_EQ(partner.Session().browserNumber, 2);

    PaidClickRun run;
    run.sessions = &sessions;
    run.sessionNumberBase = 9;
    run.workFolder = dir.path();
    ASSERT_TRUE(CollectPaidClickVisits(GlobalReportsDefinition{}, run));

    const auto searchLines = ReadPaidVisitorFile(dir / kPaidSearchUsersFileName);
    ASSERT_EQ(searchLines.size(), 1u);
    EXPECT_EQ(searchLines[0].sessionNumber, 10);
    EXPECT_EQ(searchLines[0].visitorCookie, search.Session().IdentityCookie());
    EXPECT_EQ(searchLines[0].browserNumber, 1);
    ASSERT_EQ(searchLines[0].visits.size(), search.Session().PaidClickHits().size());
    EXPECT_EQ(searchLines[0].visits[0].text,
              ReduceToSearchWords(search.Session().PaidClickHits()[0].referrer));

    const auto partnerLines = ReadPaidVisitorFile(dir / kPaidReferrerUsersFileName);
    ASSERT_EQ(partnerLines.size(), 1u);
    EXPECT_EQ(partnerLines[0].sessionNumber, 11);
    EXPECT_EQ(partnerLines[0].clientAddress, "2001:db8::5");
    ASSERT_EQ(partnerLines[0].visits.size(), 1u);
    EXPECT_EQ(partnerLines[0].visits[0].text, "www.partner.example");

    const auto searchLandings = ReadNoImageFile(dir / kKeywordsNoImagesFileName);
    ASSERT_FALSE(searchLandings.empty());
    EXPECT_EQ(searchLandings[0].visits.at(0).sessionNumber, 10);
    const auto partnerLandings = ReadNoImageFile(dir / kExtRefNoImagesFileName);
    ASSERT_FALSE(partnerLandings.empty());
    EXPECT_EQ(partnerLandings[0].visits.at(0).sessionNumber, 11);
}

} // namespace
} // namespace quarn
