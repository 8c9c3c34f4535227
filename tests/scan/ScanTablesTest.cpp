#include "scan/ScanTables.h"

#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "scan/DeferredRelease.h"
#include "util/FileTypeClassifier.h"

namespace quarn {
namespace {

using test::NcsaLine;
using test::TablesRig;

TEST(ScanTables, SessionsAreCutByTheTimeOutAndFollowTheLatestHit) {
    TablesRig rig({
        NcsaLine("10.0.0.1", 0, "/a.html"),
        NcsaLine("10.0.0.1", 29 * 60, "/b.html"),           // 29 min later: same session
        NcsaLine("10.0.0.1", 58 * 60, "/c.html"),           // 29 min after that: expiry followed
        NcsaLine("10.0.0.1", 58 * 60 + 31 * 60, "/d.html"), // 31 min later: new session
        NcsaLine("10.0.0.2", 60, "/a.html"),
    });
    EXPECT_EQ(rig.FileAll(), 5);
    EXPECT_EQ(rig.SessionsOf("10.0.0.1"), (std::vector<int>{0, 1})); // numbered in creation order
    EXPECT_EQ(rig.SessionsOf("10.0.0.2"), (std::vector<int>{2}));
    EXPECT_EQ(rig.root->GetLastEntryIndex(), 2);
    EXPECT_EQ(rig.HitsOf(0), 3);
    EXPECT_EQ(rig.HitsOf(1), 1);
    EXPECT_EQ(rig.root->GetEntryAt(0)->EntryText(), "/a.html"); // keep-first: the entry page
}

TEST(ScanTables, VisitorKeysAndIdentityLinks) {
    TablesRig rig({
        NcsaLine("10.0.0.1", 0, "/a.html"),                 // address first
        NcsaLine("10.0.0.1", 60, "/b.html", "-", "uid=c1"), // then its cookie: the table moves
        NcsaLine("10.0.0.1", 120, "/c.html"),               // no cookie: through the link
        NcsaLine("10.0.0.3", 0, "/a.html", "ann"),          // user name
        NcsaLine("10.0.0.4", 0, "/a.html", "-", "uid=-"),   // cookie "-" and user "-": address
        NcsaLine("10.0.0.5", 0, "/a.html", "bob", "uid=-"), // cookie "-": the user name
    });
    EXPECT_EQ(rig.FileAll(), 6);
    const auto& tables = rig.visitors->GetVisitorTables();
    EXPECT_EQ(tables.Count("10.0.0.1"), 0u);
    EXPECT_EQ(rig.SessionsOf("c1"), (std::vector<int>{0}));
    EXPECT_EQ(rig.HitsOf(0), 3);
    EXPECT_EQ(rig.visitors->IdentityLinks().at("10.0.0.1"), "c1");
    EXPECT_EQ(tables.Count("ann"), 1u);
    EXPECT_EQ(tables.Count("10.0.0.4"), 1u);
    EXPECT_EQ(tables.Count("bob"), 1u);
    EXPECT_EQ(tables.Size(), 4u);
}

TEST(ScanTables, DialUpProxyAddressesShareOneVisitorAndNeverJoinAnIdentity) {
    LogReaderSettings settings;
    settings.aolRanges = {"152.163.0 152.163.255"};
    TablesRig rig(
        {
            NcsaLine("152.163.1.1", 0, "/a.html"),
            NcsaLine("152.163.9.9", 10, "/b.html"),
            NcsaLine("152.163.1.1", 20, "/c.html", "-", "uid=c7"), // an identity behind the proxy
            NcsaLine("152.163.1.1", 30, "/d.html"),
        },
        true, settings);
    rig.FileAll();
    const auto& tables = rig.visitors->GetVisitorTables();
    EXPECT_EQ(tables.Count(kProxyVisitorKey), 1u);
    EXPECT_EQ(tables.Count("c7"), 1u);
    EXPECT_EQ(tables.Count("152.163.1.1"), 0u);
    EXPECT_EQ(rig.ctx.proxyHits, 3);
    EXPECT_EQ(rig.SessionsOf(kProxyVisitorKey), (std::vector<int>{0}));
    EXPECT_EQ(rig.HitsOf(0), 3);
    EXPECT_EQ(rig.SessionsOf("c7"), (std::vector<int>{1}));
}

TEST(ScanTables, ReleasedVisitorTablesLeaveTheSessionsAndIgnoreLaterRecords) {
    TablesRig rig({
        NcsaLine("10.0.0.1", 0, "/a.html"),
        NcsaLine("10.0.0.1", 60, "/b.html", "-", "uid=c1"),
        NcsaLine("10.0.0.2", 30, "/c.html"),
    });
    rig.FileAll();
    rig.visitors->ReleaseVisitors();
    rig.visitors->ReleaseVisitors(); // twice: nothing more to free
    WaitForDeferredReleases();
    EXPECT_EQ(rig.visitors->GetVisitorTables().Size(), 0u);
    EXPECT_TRUE(rig.visitors->IdentityLinks().empty());
    EXPECT_EQ(rig.prototype->TableCount(), 0u);
    // The sessions are read through their entries as before.
    ASSERT_EQ(rig.root->GetLastEntryIndex(), 1);
    EXPECT_EQ(rig.HitsOf(0), 2);
    EXPECT_EQ(rig.root->GetEntryAt(0)->EntryText(), "/a.html");
    EXPECT_EQ(rig.root->GetEntryAt(1)->EntryText(), "/c.html");
    // A record after the release changes nothing.
    rig.log->Rewind();
    EXPECT_EQ(rig.FileAll(), 3);
    EXPECT_EQ(rig.root->GetLastEntryIndex(), 1);
    EXPECT_EQ(rig.HitsOf(0), 2);
}

TEST(ScanTables, AnIdentityLaterThanATimeOutAfterTheAddressGetsItsOwnVisitor) {
    TablesRig rig({
        NcsaLine("10.0.0.1", 0, "/a.html"),
        NcsaLine("10.0.0.1", 40 * 60, "/b.html", "-", "uid=c1"),
    });
    rig.FileAll();
    EXPECT_EQ(rig.SessionsOf("10.0.0.1"), (std::vector<int>{0}));
    EXPECT_EQ(rig.SessionsOf("c1"), (std::vector<int>{1}));
}

TEST(ScanTables, SeveralServersLetALateHitJoinAnEarlierSession) {
    for (bool several : {false, true}) {
        TablesRig rig({
            NcsaLine("10.0.0.1", 0, "/a.html"), NcsaLine("10.0.0.1", 100 * 60, "/b.html"), // second session
            NcsaLine("10.0.0.1", 10 * 60, "/c.html"), // out of order: within the first session's expiry
        });
        rig.ctx.severalServers = several;
        rig.FileAll();
        // Alone, the latest session whose expiry covers the hit takes it; with several servers the
        // earliest of the sessions that cover it.
        EXPECT_EQ(rig.HitsOf(0), several ? 2 : 1) << several;
        EXPECT_EQ(rig.HitsOf(1), several ? 1 : 2) << several;
        EXPECT_EQ(rig.root->GetLastEntryIndex(), 1) << several;
    }
}

TEST(ScanTables, EntriesAndFieldsWithoutSessions) {
    TheFileTypeClassifier().AddFileType("gif", "RESOURCE");
    TheFileTypeClassifier().AddFileType("html", "PAGE");
    TablesRig empty({}, false);
    EXPECT_EQ(empty.FileAll(), 0);
    EXPECT_EQ(empty.root->GetLastEntryIndex(), -1);

    // The entry keeps the first page, not the image (or the last page), with a session or not;
    // a session's entry text is the session's own, also when the session's analysis ran apart.
    const struct {
        bool sessions, keepFirst, handOver;
        const char* text;
    } cases[] = {{false, true, false, "/b.html"},
                 {true, true, false, "/b.html"},
                 {true, true, true, "/b.html"},
                 {false, false, false, "/c.html"},
                 {true, false, false, "/c.html"}};
    for (const auto& c : cases) {
        TablesRig rig({NcsaLine("10.0.0.1", 0, "/a.gif"), NcsaLine("10.0.0.1", 5, "/b.html"),
                       NcsaLine("10.0.0.1", 9, "/c.html"), NcsaLine("10.0.0.2", 9, "/d.gif")},
                      c.sessions);
        rig.root->SetMode(c.keepFirst);
        struct InPlace : HitHandOver {
            void HandOver(EntryPage& entry, bool key, double kiloBytes, std::int32_t time) override {
                entry.AnalyseHandedHit(**entry.Reader(), key, kiloBytes, time);
            }
        } inPlace;
        if (c.handOver) rig.ctx.handOver = &inPlace;
        rig.FileAll();
        EXPECT_EQ(rig.root->GetEntryAt(0)->EntryText(), c.text) << c.sessions << c.keepFirst << c.handOver;
        EXPECT_EQ(rig.root->GetEntryAt(1)->EntryText(), "") << "no page yet";
        EXPECT_EQ(rig.root->GetEntryAt(0)->GetValueText(), c.text);
    }
}

TEST(ScanTables, PlainFieldsKeepFirstOrLastOrAppendAndCountTheirChildren) {
    TablesRig rig(
        {NcsaLine("10.0.0.1", 0, "/x"), NcsaLine("10.0.0.2", 5, "/y"), NcsaLine("10.0.0.3", 9, "/x")}, false);
    StringSimpleField first(&rig.ctx.reader, kHitUrl, "url", "=");
    StringSimpleField last(&rig.ctx.reader, kHitUrl, "url", "=");
    last.SetMode(false);
    StringSimpleField all(&rig.ctx.reader, kHitUrl, "url", "+");
    StringSimpleField counted(&rig.ctx.reader, kHitUrl, "url", "=");
    StringSimpleField other(&rig.ctx.reader, kHitUrl, "url", "==");
    StringSimpleField unknown(&rig.ctx.reader, 65536 + kHitUrl, "url", "+"); // no type of record
    bool complete = true;
    while (rig.log->ParseNextRecord(complete) == kParseRecord) {
        for (StringSimpleField* f : {&first, &last, &all, &other, &unknown})
            EXPECT_TRUE(f->Process());
        EXPECT_TRUE(static_cast<StringSimpleField*>(counted.CreateChild())->Process());
    }
    EXPECT_EQ(first.value, "/x");
    EXPECT_EQ(last.value, "/x");
    EXPECT_EQ(all.value, "/x/y/x");
    EXPECT_EQ(other.value, ""); // an operator of neither kind takes nothing
    EXPECT_EQ(unknown.value, "");
    EXPECT_NE(unknown.FieldType(), kHitUrl);
    // Children and entries carry their maker's name and operator.
    const Field* child = counted.CreateChild();
    EXPECT_EQ(child->Name(), "url");
    EXPECT_EQ(static_cast<const StringSimpleField*>(child)->Operator(), "=");
    EXPECT_EQ(other.Operator(), "==");
    EntryPage root(rig.ctx, nullptr, kHitUrl, "visit", "+");
    root.SetMode(false);
    const EntryPage* entry = root.CreateEntry();
    EXPECT_EQ(entry->Name(), "visit");
    EXPECT_EQ(entry->Operator(), "+");
    EXPECT_EQ(entry->FieldType(), kHitUrl);
    EXPECT_FALSE(entry->KeepFirst());
    EXPECT_EQ(entry->Reader(), &rig.ctx.reader);
    const auto& counts = counted.CountChildValues();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts.rbegin()->first, 2);
    EXPECT_EQ(counts.rbegin()->second, "/x");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// Records, for every hit it sees, its id and the hit count of the session being filed.
class OrderGoal : public Action {
  public:
    OrderGoal(int id, std::vector<std::pair<int, int>>* log, EntryPage** root)
        : Action(1, id), log_(log), root_(root) {}
    std::unique_ptr<Action> Clone() const override { return std::make_unique<OrderGoal>(Id(), log_, root_); }
    void Evaluate(const char*) override {
        EntryPage* root = *root_;
        const int last = root->GetLastEntryIndex();
        log_->push_back({Id(), root->GetEntryAt(last)->GetSession()->hitCount});
        EXPECT_NE(Context(), nullptr);
    }

  private:
    std::vector<std::pair<int, int>>* log_;
    EntryPage** root_;
};

TEST(ScanTables, GoalClonesSeeEachHitAfterTheSessionInTheProjectsOrder) {
    std::vector<std::pair<int, int>> log;
    EntryPage* rootPtr = nullptr;
    test::TablesRig rig({test::NcsaLine("10.0.0.1", 0, "/a.html"), test::NcsaLine("10.0.0.1", 5, "/b.html")});
    rootPtr = rig.root.get();
    rig.root->AddGoalClone(std::make_unique<OrderGoal>(7, &log, &rootPtr));
    rig.root->AddGoalClone(std::make_unique<OrderGoal>(3, &log, &rootPtr));
    rig.FileAll();
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{7, 1}, {3, 1}, {7, 2}, {3, 2}}));
    EXPECT_EQ(rig.root->GetEntryAt(0)->GoalClones().size(), 2u);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// A byte count above what the 32-bit byte fields hold stays at their largest value: 12,345,678,901
// bytes would otherwise count as its low 32 bits, 3,755,744,309.
TEST(ScanTables, AByteCountTooLargeForItsFieldSaturates) {
    std::string big = test::NcsaLine("10.0.0.1", 0, "/a.html");
    big.replace(big.find(" 1000 "), 6, " 12345678901 ");
    TablesRig rig({big, test::NcsaLine("10.0.0.1", 60, "/b.html")});
    EXPECT_EQ(rig.FileAll(), 2);
    EXPECT_NEAR(rig.root->GetEntryAt(0)->GetSession()->kiloBytes, 4294967.295 + 1.0, 1e-6);
    EXPECT_EQ(SaturatedByteCount(-5), 0u);
    EXPECT_EQ(SaturatedByteCount(4294967295LL), 4294967295u);
}

TEST(ScanTables, SessionsATimeOutBehindGiveBackTheirListsRoomAndStillTakeALateHit) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back(NcsaLine("10.0.0.1", i, "/p" + std::to_string(i) + ".html"));
    lines.push_back(NcsaLine("10.0.0.2", 20 * 60, "/a.html"));
    lines.push_back(NcsaLine("10.0.0.2", 31 * 60, "/b.html")); // the first visitor's session is over
    lines.push_back(NcsaLine("10.0.0.1", 20, "/late.html"));   // out of order, within its expiry
    TablesRig rig(lines);
    SessionCloser closer;
    bool complete = true;
    std::vector<std::size_t> room; // the first session's unused hit places after each record
    for (int r; (r = rig.log->ParseNextRecord(complete)) != kParseEnd;) {
        if (r != kParseRecord) continue;
        rig.visitors->ProcessRecord();
        closer.Advance(*rig.root, rig.log->GetRecordTime(), rig.ctx.sessionTimeout);
        const ClickPathSession& first = *rig.root->GetEntryAt(0)->GetSession();
        room.push_back(first.hits.capacity() - first.hits.size());
    }
    ASSERT_EQ(room.size(), 15u);
    EXPECT_GT(room[11], 0u); // grown by half: room left while the session is open
    EXPECT_GT(room[12], 0u);
    EXPECT_EQ(room[13], 0u); // trimmed once over
    EXPECT_EQ(rig.SessionsOf("10.0.0.1"), (std::vector<int>{0}));
    const ClickPathSession& first = *rig.root->GetEntryAt(0)->GetSession();
    ASSERT_EQ(first.hits.size(), 13u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(first.hits[static_cast<std::size_t>(i)].time - first.hits[0].time, i);
    EXPECT_EQ(first.hits[12].time - first.hits[0].time, 20);
    EXPECT_EQ(rig.HitsOf(1), 2);
}

TEST(ScanTables, EverySessionFieldOfAPrototypeWithSeveralFieldsSeesTheSessionsHits) {
    TablesRig rig(
        {NcsaLine("10.0.0.1", 0, "/a"), NcsaLine("10.0.0.2", 30, "/c"), NcsaLine("10.0.0.1", 60, "/b")});
    StringSimpleField urls(&rig.ctx.reader, kHitUrl, "url", "+");
    rig.prototype->SetFields({rig.root.get(), &urls});
    EXPECT_EQ(rig.FileAll(), 3);
    const std::pair<const char*, const char*> expected[] = {{"10.0.0.1", "/a/b"}, {"10.0.0.2", "/c"}};
    for (const auto& [key, text] : expected) {
        const TableVectorOfFields* table = rig.visitors->GetVisitorTables().Find(key);
        ASSERT_NE(table, nullptr) << key;
        ASSERT_EQ(table->GetSessions().size(), 1u) << key;
        const SlotFields& fields = table->GetSessions().front().second.fields;
        ASSERT_EQ(fields.size(), 2u) << key;
        EXPECT_EQ(fields.front(),
                  rig.root->GetEntryAt(static_cast<EntryPage*>(fields.front())->GetEntryIndex()));
        EXPECT_EQ(fields.begin()[1]->GetValue(), text) << key;
    }
    EXPECT_EQ(rig.HitsOf(0), 2);
}

} // namespace
} // namespace quarn
