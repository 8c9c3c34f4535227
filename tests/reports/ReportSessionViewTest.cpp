#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "reports/GlobalReports.h"
#include "reports/ReportSessionView.h"

namespace quarn {
namespace {

using test::ReportPass;

TEST(ReportSessionView, ViewsOfTheScanSessions) {
    ReportPass pass(test::Noon(2009, 3, 7));
    ClickPathSession& first = pass.Add({.start = 0,
                                        .hits = 3,
                                        .pages = 2,
                                        .kiloBytes = 4.5,
                                        .address = "10.0.0.1",
                                        .cookie = "c1",
                                        .returning = true});
    // Its pages span from the first one's start to the last one's end.
    first.pageHits.push_back(SessionPageHit{.time = first.firstHitTime});
    first.pageHits.push_back(
        SessionPageHit{.time = first.firstHitTime + 30, .leaveTime = first.firstHitTime + 95});
    ClickPathSession& b =
        pass.Add({.start = 60, .address = "10.0.0.2", .cookie = "-", .user = "ann", .spider = true});
    b.SetSpiderName("Google");
    b.hits.push_back(SessionHitRecord{b.firstHitTime, 2.0f, 5, -1, -1, 304, 1, true});
    pass.Add({.start = 120, .address = "10.0.0.3", .robot = true, .aol = true, .continues = true});
    EXPECT_FALSE(ViewsOfEntries(&pass.Root(), nullptr, nullptr).w3cLog);
    pass.Root().GetEntryAt(2)->GetSession()->w3cLog = true; // the last one only

    const SessionViews views = ViewsOfEntries(&pass.Root(), nullptr, nullptr);
    EXPECT_TRUE(views.w3cLog);
    ASSERT_EQ(views.sessions.size(), 3u);
    const ReportSession& a = views.sessions[0];
    EXPECT_EQ(a.entryIndex, 0);
    EXPECT_EQ(a.entry, pass.Root().GetEntryAt(0));
    EXPECT_EQ(a.Identity(), "c1");
    EXPECT_EQ(a.IdentityKind(), 0);
    EXPECT_TRUE(a.returning);
    EXPECT_EQ(a.hitCount, 3);
    EXPECT_EQ(a.netPages, 2);
    EXPECT_DOUBLE_EQ(a.kiloBytes, 4.5);
    EXPECT_EQ(a.timedLength, 95); // the countries' length of a visit
    EXPECT_FALSE(a.spider || a.robot || a.aol || a.continues || a.filteredOut);

    const ReportSession& v = views.sessions[1];
    EXPECT_EQ(v.Identity(), "ann"); // a "-" cookie is none
    EXPECT_EQ(v.IdentityKind(), 1);
    EXPECT_TRUE(v.spider);
    EXPECT_EQ(v.SpiderName(), "Google");
    ASSERT_EQ(v.hits.size(), 1u);
    EXPECT_EQ(v.hits[0].status, 304);
    EXPECT_EQ(v.timedLength, -1); // no timed page

    const ReportSession& c = views.sessions[2];
    EXPECT_TRUE(c.robot && c.aol && c.continues);
    EXPECT_EQ(c.ClientAddress(), "10.0.0.3");
    EXPECT_EQ(c.Identity(), "10.0.0.3"); // nothing else stands for the visitor
    EXPECT_EQ(c.IdentityKind(), 3);

    // The exclusions of a definition after the global filters.
    GlobalReportsDefinition d;
    d.excludeAbnormalVisits = true;
    EXPECT_FALSE(ExcludedByDefinition(a, d));
    EXPECT_TRUE(ExcludedByDefinition(c, d));
    d = GlobalReportsDefinition{};
    d.excludeHumans = true;
    EXPECT_TRUE(ExcludedByDefinition(a, d));
    EXPECT_FALSE(ExcludedByDefinition(v, d));
    EXPECT_FALSE(ExcludedByDefinition(c, d));

    EXPECT_TRUE(ViewsOfEntries(nullptr, nullptr, nullptr).sessions.empty());
}

// A view keeps one identity text: the cookie, else the user name, else the special cookie, else
// the address, whichever order they are set in.
TEST(ReportSessionView, TheIdentityIsTheFirstTextSetByItsOrder) {
    struct Case {
        const char *cookie, *user, *special, *identity;
        int kind;
    } cases[] = {
        {"c1", "ann", "sp", "c1", 0}, {"", "ann", "sp", "ann", 1},  {"", "-", "sp", "sp", 2},
        {"", "", "sp", "sp", 2},      {"", "-", "", "10.0.0.9", 3}, {"", "", "", "10.0.0.9", 3},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            ReportSession s;
            s.SetClientAddress("10.0.0.9");
            if (reversed) {
                s.SetSpecialCookie(c.special);
                s.SetUserName(c.user);
                s.SetCookie(c.cookie);
            } else {
                s.SetCookie(c.cookie);
                s.SetUserName(c.user);
                s.SetSpecialCookie(c.special);
            }
            EXPECT_EQ(s.Identity(), c.identity) << c.cookie << "/" << c.user << "/" << c.special << reversed;
            EXPECT_EQ(s.IdentityKind(), c.kind) << c.identity << reversed;
            EXPECT_EQ(s.ClientAddress(), "10.0.0.9");
        }
    }
}

// The early starts run together, before anything changes the sessions: they share one take of
// the views. A take outside them is a fresh one, since the sessions may have changed by then.
TEST(ReportSessionView, EarlyStartsShareOneTakeOfTheViews) {
    test::TempDir dir;
    ReportPass pass(test::Noon(2009, 3, 7));
    pass.Add({.start = 0, .hits = 2, .address = "10.0.0.1"});
    pass.Add({.start = 60, .address = "10.0.0.2"});
    GlobalReports run(test::SetupFor(dir.path() / "General.db", pass));
    run.SetEntryTable(&pass.Root());
    std::vector<std::shared_ptr<const SessionViews>> taken;
    for (int i = 0; i < 2; ++i)
        run.AddEarlyStart([&taken](GlobalReports& r) { taken.push_back(r.TakeSessionViews()); });
    run.StartEarly();
    ASSERT_EQ(taken.size(), 2u);
    ASSERT_TRUE(taken[0]);
    EXPECT_EQ(taken[0], taken[1]);
    EXPECT_EQ(taken[0]->sessions.size(), 2u);

    const std::shared_ptr<const SessionViews> later = run.TakeSessionViews();
    EXPECT_NE(later, taken[0]);
    ASSERT_EQ(later->sessions.size(), 2u);
    EXPECT_EQ(later->sessions[1].ClientAddress(), "10.0.0.2");
}

// Work started late runs only when the run starts it (after the referrer reports), a failing
// start leaves the others to run, and a run that ends waits for it instead of freeing what it
// reads.
TEST(ReportSessionView, LateStartsRunWhenStartedAndAreDoneBeforeTheRunGoes) {
    test::TempDir dir;
    ReportPass pass(test::Noon(2009, 3, 7));
    pass.Add({.start = 0, .address = "10.0.0.1"});
    for (const bool waits : {true, false}) {
        std::vector<std::string> ran;
        {
            GlobalReports run(test::SetupFor(dir.path() / "General.db", pass));
            run.SetEntryTable(&pass.Root());
            run.AddLateStart([](GlobalReports&) { throw std::bad_alloc(); });
            run.AddLateStart([&ran](GlobalReports& r) {
                r.TrailsBuilt().wait(); // as report 37's tally does after its requests
                ran.push_back(std::string(r.TakeSessionViews()->sessions.at(0).ClientAddress()));
            });
            run.StartEarly();
            EXPECT_TRUE(ran.empty());
            run.StartLate();
            if (waits) {
                run.MarkTrailsBuilt();
                run.WaitForLateStart();
                EXPECT_EQ(ran, std::vector<std::string>{"10.0.0.1"});
                run.StartLate(); // each runs once
            }
        } // without waiting: the run marks the trails built and joins the start as it goes
        EXPECT_EQ(ran, std::vector<std::string>{"10.0.0.1"}) << waits;
    }
}

} // namespace
} // namespace quarn
