#include "scan/SessionStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "ScanFixture.h"
#include "scan/ClickPathSession.h"
#include "store/LookupCaches.h"
#include "util/FileTypeClassifier.h"
#include "visitors/SpiderCatalog.h"

namespace quarn {
namespace {

using test::NcsaLine;
using test::TablesRig;

// Visitors that come back after their session timed out (so that sessions are trimmed while
// others go on), with cookies, user names, outside and inside referrers, long agents, queries,
// escapes and capitals, 404 answers and resources.
std::vector<std::string> MixedLog() {
    std::vector<std::string> lines;
    const std::string longAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64) " + std::string(200, 'x');
    for (int i = 0; i < 1500; ++i) {
        const int visitor = i % 37;
        const int t = i * 7 + (i / 300) * 3600; // a visitor comes back within its session
        const std::string address = "10.0." + std::to_string(visitor / 10) + "." + std::to_string(visitor);
        const std::string user = visitor % 5 == 0 ? "user" + std::to_string(visitor) : "-";
        const std::string cookie = visitor % 7 == 0 ? "uid=c" + std::to_string(visitor) : "";
        // A crawler; agents over the length kept; agents that grow and shrink within it.
        std::string agent = "Mozilla/5.0 (X11; Linux x86_64)";
        if (visitor == 11) agent = "Crawler/1.0";
        if (visitor % 3 == 0) agent = longAgent;
        if (visitor % 4 == 1) agent = "Mozilla/4.0 (Windows NT 5.1)" + std::string(i % 3, 'y');
        std::string url = "/P" + std::to_string(i % 23) + ".html";
        if (i % 4 == 1) url = "/img/" + std::to_string(i % 11) + ".gif";
        if (i % 9 == 2) url += "?Q=a%20b&x=" + std::to_string(i % 5);
        std::string referrer = "-";
        if (i % 6 == 1) referrer = "http://www.Search.example/find?q=w" + std::to_string(i % 13);
        if (i % 6 == 2) referrer = "http://www.example.org/p" + std::to_string(i % 23) + ".html?r=1";
        const int status = i % 17 == 3 ? 404 : i % 19 == 4 ? 304 : 200;
        lines.push_back(NcsaLine(address, t, url, user, cookie, agent, referrer, status));
    }
    return lines;
}

// Everything a session holds after the scan, in entry order.
std::string SessionsOf(const TablesRig& rig) {
    std::ostringstream out;
    for (std::int32_t i = 0; i <= rig.root->GetLastEntryIndex(); ++i) {
        const EntryPage& entry = *rig.root->GetEntryAt(i);
        const ClickPathSession& s = *entry.GetSession();
        out << i << ' ' << entry.EntryText() << ' ' << s.hitCount << ' ' << s.pageCount << ' ' << s.kiloBytes
            << ' ' << s.firstHitTime << '-' << s.lastHitTime << ' ' << s.FirstReferrer() << ' '
            << s.EntryPageText() << ' ' << s.UserName() << ' ' << s.IdentityCookie() << ' '
            << s.ClientAddress() << ' ' << s.UserAgent() << ' ' << s.OperatingSystem() << ' '
            << s.returningVisitor << s.spider << s.count404 << ' ' << s.Hits().capacity() << ' '
            << s.PageHits().capacity() << '\n';
        for (const SessionHitRecord& h : s.Hits())
            out << " h " << h.time << ' ' << h.kiloBytes << ' ' << h.pageId << ' ' << h.referrerPageId << ' '
                << h.queryId << ' ' << h.status << ' ' << int(h.kind) << h.key << '\n';
        for (const SessionPageHit& p : s.PageHits())
            out << " p " << p.day << ' ' << p.pageId << ' ' << p.referrerId << ' ' << p.time << ' '
                << p.queryId << ' ' << p.ReferrerQueryId() << ' ' << p.ShortReferrerId() << ' ' << p.status
                << ' ' << p.referrerClass << p.pdf << p.head << p.post << p.paid << '\n';
    }
    return out.str();
}

// Files every record as the scan does: on this thread, or with the sessions' analysis on the
// stage's thread, a new stage for each of two files of the pass (the second goes on with the
// sessions and the trimming the first left). The process-wide text numbers start afresh, so
// both number in their order.
std::string Scan(bool beside) {
    ClearLookupCaches();
    bool robotsTxt = false;
    const SpiderCollections noDefinitions;
    SpiderCatalog spiders(robotsTxt, noDefinitions);
    TablesRig rig(MixedLog(), true, {}, &spiders);
    rig.sessions.settings.siteDomain = "www.example.org";
    SessionCloser closer;
    std::unique_ptr<SessionStage> stage;
    if (beside) stage = std::make_unique<SessionStage>(*rig.log, *rig.root, closer, rig.ctx.sessionTimeout);
    rig.ctx.handOver = stage.get();
    bool complete = true;
    int filed = 0;
    for (int r; (r = rig.log->ParseNextRecord(complete)) != kParseEnd;) {
        if (r != kParseRecord) continue;
        if (stage && ++filed == 700) { // the first file's end
            stage->Finish(*rig.log);
            stage = std::make_unique<SessionStage>(*rig.log, *rig.root, closer, rig.ctx.sessionTimeout);
            rig.ctx.handOver = stage.get();
        }
        const std::int32_t t = rig.log->GetRecordTime();
        {
            const KnownRecordTime known(rig.ctx, t);
            rig.visitors->ProcessRecord();
        }
        if (stage)
            stage->RecordDone(t);
        else
            closer.Advance(*rig.root, t, rig.ctx.sessionTimeout);
    }
    if (stage) stage->Finish(*rig.log);
    rig.ctx.handOver = nullptr;
    return SessionsOf(rig);
}

TEST(SessionStage, SessionsAnalysedBesideTheReadingAreThoseOfOneThread) {
    TheFileTypeClassifier().AddFileType("html", "PAGE");
    TheFileTypeClassifier().AddFileType("gif", "RESOURCE");
    const std::string one = Scan(false);
    const std::string beside = Scan(true);
    EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 1500);
    EXPECT_EQ(beside, one);
    ClearLookupCaches();
}

// A stage whose analysis notes what it was given, and fails at one record.
class NotingStage : public SessionStage {
  public:
    NotingStage(const DataLog& reader, const EntryPage& root, SessionCloser& closer, int failAt = -1)
        : SessionStage(reader, root, closer, 1800), failAt_(failAt) {}
    ~NotingStage() override { Stop(); }
    std::vector<std::string> seen;

  protected:
    void AnalyseOne(EntryPage& entry, DataLog& hits, bool key, double kiloBytes, std::int32_t time) override {
        if (static_cast<int>(seen.size()) == failAt_) throw std::runtime_error("no room");
        LogHit& h = hits.MutableHit();
        seen.push_back(std::to_string(entry.GetEntryIndex()) + ' ' + std::to_string(key) + ' ' +
                       std::to_string(kiloBytes) + ' ' + std::to_string(time) + ' ' + h.url + ' ' +
                       h.referrer + ' ' + h.status + ' ' + h.lineText + ' ' + h.trackingImageUrl + ' ' +
                       std::to_string(h.dateTime.tm_mday) + std::to_string(hits.AlphanumericCookie()));
        h.url += "/cleaned"; // the analysis changes the texts it is given
        hits.cookieWork1 = time;
    }

  private:
    int failAt_;
};

struct HandingRig {
    HandingRig() : reader(DataLog::OneLine{}, "") {
        for (int i = 0; i < 3; ++i)
            root.CreateEntry();
    }
    // Record i as the reader holds it; what the stage must give the analysis for it.
    std::string Hand(SessionStage& stage, int i) {
        LogHit& h = reader.MutableHit();
        h.url = "/u" + std::to_string(i);
        h.referrer = i % 2 ? "http://r.example/" : "-";
        h.status = i % 5 == 0 ? "404" : "200";
        h.lineText = "line " + std::to_string(i);
        h.trackingImage = i % 7 == 0;
        h.trackingImageUrl = "/t" + std::to_string(i);
        h.dateTime.tm_mday = 1 + i % 28;
        reader.SetAlphanumericCookie(i % 3 == 0);
        EntryPage& entry = *root.GetEntryAt(i % 3);
        stage.HandOver(entry, i % 4 != 0, i * 0.5, 1000 + i);
        return std::to_string(i % 3) + ' ' + std::to_string(i % 4 != 0) + ' ' + std::to_string(i * 0.5) +
               ' ' + std::to_string(1000 + i) + ' ' + h.url + ' ' + h.referrer + ' ' + h.status + ' ' +
               (i % 5 == 0 ? h.lineText : "") + ' ' + (h.trackingImage ? h.trackingImageUrl : "") + ' ' +
               std::to_string(h.dateTime.tm_mday) + std::to_string(i % 3 == 0);
    }
    ScanTableContext ctx; // no sessions: the entries are only places to hand records to
    EntryPage root{ctx, nullptr};
    DataLog reader;
    SessionCloser closer;
};

TEST(SessionStage, EveryRecordReachesTheAnalysisInItsOrderWithItsTexts) {
    HandingRig rig;
    NotingStage stage(rig.reader, rig.root, rig.closer);
    std::vector<std::string> handed;
    for (int i = 0; i < 5000; ++i) { // many more records than the batches hold at once
        handed.push_back(rig.Hand(stage, i));
        stage.RecordDone(1000 + i);
        if (i % 1000 == 999) stage.RecordDone(1000 + i); // a record that reached no session
    }
    stage.Finish(rig.reader);
    EXPECT_EQ(stage.seen, handed);
    // The cookie working value the analysis left is the reader's again (the file's end reads it).
    EXPECT_EQ(rig.reader.cookieWork1, 1000 + 4999);
}

TEST(SessionStage, AFailureOfTheAnalysisReachesTheReadingThreadAndNothingWaits) {
    // At the first record (the reading thread then waits for room in vain), in the middle, and
    // at the last (seen when the stage finishes).
    for (const int failAt : {0, 700, 4999}) {
        SCOPED_TRACE(failAt);
        HandingRig rig;
        NotingStage stage(rig.reader, rig.root, rig.closer, failAt);
        bool thrown = false;
        try {
            for (int i = 0; i < 5000; ++i) {
                rig.Hand(stage, i);
                stage.RecordDone(1000 + i);
            }
            stage.Finish(rig.reader);
        } catch (const std::runtime_error& e) {
            thrown = true;
            EXPECT_STREQ(e.what(), "no room");
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(stage.seen.size(), static_cast<std::size_t>(failAt));
        EXPECT_EQ(rig.reader.cookieWork1, -1.0); // a failed analysis hands back nothing
    }
}

TEST(SessionStage, AStageLeftWithRecordsStillToAnalyseStopsWithoutWaitingForThem) {
    HandingRig rig;
    auto stage = std::make_unique<NotingStage>(rig.reader, rig.root, rig.closer);
    for (int i = 0; i < 3000; ++i) { // a cancel: the records handed are dropped
        rig.Hand(*stage, i);
        stage->RecordDone(1000 + i);
    }
    stage.reset();
    EXPECT_EQ(rig.reader.cookieWork1, -1.0);
}

} // namespace
} // namespace quarn
