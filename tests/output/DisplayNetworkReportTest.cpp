#include <algorithm>

#include "AnalysisRun.h"
#include "EngineFixture.h"

#include "goals/GlobalFilter.h"
#include "reports/WorkFileEscaping.h"
#include "scan/SessionRecords.h"
#include "visitors/ZoneManager.h"

namespace quarn::test {
namespace {

class DisplayNetworkReport : public EngineTest {
  protected:
    void Click(ClickPathSession& s, std::int32_t at, std::int32_t page, std::string site, std::string id) {
        s.AddPaidClickRecord({pass.FirstTime() + at, std::move(site), std::move(id), page});
        s.paidRecordsConsolidated = true; // the clicks as given
    }
    void RunNetwork() {
        Run({TaskOf(doc.definitions.at(39), kReportKindDisplayNetwork, nullptr, &noFilter)});
    }
    // The report alone on a document and pass of a test's own, in its folder; the store's path.
    std::filesystem::path RunNetworkIn(EngineDocument& document, ReportPass& run, const TempDir& folder) {
        const std::filesystem::path store = folder / "General.db";
        quarn::ReportEngine engine(document, "", store);
        engine.SetClickPathStore(ClickPathStoreFor(store));
        engine.SetOutputFolder(folder.path());
        engine.SetEntryTable(&run.Root());
        engine.SetReportTasks(
            {TaskOf(document.definitions.at(39), kReportKindDisplayNetwork, nullptr, &noFilter)});
        engine.GenerateReports(nullptr);
        return store;
    }
    std::vector<std::string> FileLines() {
        std::vector<std::string> lines;
        const std::string text = ReadFileBytes(dir / kDisplayNetworkUsersFileName);
        ForEachWorkFileLine(text, [&](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }
};

TEST_F(DisplayNetworkReport, RowsPerReferrerAndEveryClickingVisitorInThePaidVisitorFile) {
    doc.base = 10;
    doc.networkPrices["site-a.example"] = {0.4f, 0};
    GlobalFilter outside;
    outside.type = 2;
    outside.status = true; // leaves out 10.0.0.9
    outside.target_str1 = "10.0.0.9";
    outside.target_long1 = 0x0A000009;
    doc.filters.push_back(outside);
    ClickPathSession& kept =
        AddSession({.start = 0, .duration = 120, .pages = 3, .cookie = "c,1{x}\tz", .returning = true});
    Click(kept, 0, 5, "www.site-a.example", "id\t1");
    Click(kept, 30, 6, "www.site-a.example", "id2");
    Click(AddSession({.start = 100, .robot = true}), 100, 5, "www.site-a.example", "id3");
    Click(AddSession({.start = 200, .address = "10.0.0.9"}), 200, 7, "www.site-b.example", "x");
    AddSession({.start = 300});
    Click(AddSession({.start = 400, .spider = true}), 400, 8, "www.robots.example", "y");
    doc.definitions.at(39).excludeSpider = false;
    RunNetwork();
    EXPECT_TRUE(messages.shown().empty()) << (messages.shown().empty() ? "" : messages.shown()[0].text);

    const ResultTable t = Layout(39);
    const auto rows = StoredRows(Store(), "r_39");
    ASSERT_EQ(rows.size(), 2u) << "the filtered visitor's referrer has no row";
    const auto& robots = rows[0];
    const auto& site = rows[1];
    EXPECT_EQ(TextAt(robots, t.columns[0].offset), "www.robots.example");
    EXPECT_EQ(TextAt(robots, OffsetOf(t, kCodeAvgPages)), "1.00") << "only excluded visitors";
    EXPECT_EQ(TextAt(robots, OffsetOf(t, kCodeAvgTime)), "    -");
    EXPECT_EQ(TextAt(site, t.columns[0].offset), "www.site-a.example");
    EXPECT_EQ(IntAt(site, OffsetOf(t, kCodeVisits)), 3);
    EXPECT_EQ(IntAt(site, OffsetOf(t, kCodeSessions)), 2);
    EXPECT_EQ(TextAt(site, OffsetOf(t, kCodeAvgPages)), "3.00");
    EXPECT_EQ(TextAt(site, OffsetOf(t, kCodeReturning)), "50.00") << "one returning visitor of two";
    EXPECT_EQ(IntAt(site, OffsetOf(t, kCodeReturning) + 7), 2);
    EXPECT_EQ(TextAt(site, OffsetOf(t, kCodeAvgTime)), "2:00") << "the visit's time once per click";
    EXPECT_EQ(TextAt(site, OffsetOf(t, kCodePrice)), "  0.40");
    EXPECT_EQ(ReadRowRefs(ClickPathRefsFile(Store()), 39, 2), (std::vector<std::int32_t>{11, -1}));
    EXPECT_EQ(Totals(Store(), "r_39"), (std::vector<std::string>{"4", "3"}));

    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 4u) << "the filtered visitor too, the one without clicks not";
    const std::string t0 = std::to_string(pass.FirstTime()), t30 = std::to_string(pass.FirstTime() + 30);
    EXPECT_EQ(lines[0], "11\t10.0.0.1\tc\\2C1\\7Bx\\7D\\09z\t0\t0\t-1\t120\t{{" + t0 +
                            "\t5\twww.site-a.example\tid\\091\t},{" + t30 +
                            "\t6\twww.site-a.example\tid2\t}}");
    EXPECT_EQ(UnescapeWorkFileText("c\\2C1\\7Bx\\7D\\09z"), "c,1{x}\tz");
    EXPECT_EQ(lines[1].substr(0, 3), "-1\t") << "an excluded visitor";
    EXPECT_NE(lines[1].find("\t-1\t{{"), std::string::npos) << "no stay time";
    EXPECT_EQ(lines[2].substr(0, 3), "13\t");

    RunNetwork();
    EXPECT_EQ(FileLines().size(), 8u) << "a later run appends";
}

// A visitor's clicks on one referrer, even with clicks on another between them, count one session.
TEST_F(DisplayNetworkReport, AVisitorCountsOnceInEachReferrerItClicked) {
    ClickPathSession& kept = AddSession({.start = 0, .duration = 60, .pages = 4});
    Click(kept, 0, 5, "www.site-a.example", "a1");
    Click(kept, 10, 6, "www.site-b.example", "b1");
    Click(kept, 20, 7, "www.site-a.example", "a2");
    ClickPathSession& robot = AddSession({.start = 100, .robot = true});
    Click(robot, 100, 5, "www.site-a.example", "a3");
    Click(robot, 110, 6, "www.site-b.example", "b2");
    Click(robot, 120, 5, "www.site-a.example", "a4");
    RunNetwork();

    const ResultTable t = Layout(39);
    const auto rows = StoredRows(Store(), "r_39");
    ASSERT_EQ(rows.size(), 2u);
    const struct {
        std::string referrer;
        int visits;
    } cases[] = {{"www.site-a.example", 4}, {"www.site-b.example", 2}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(TextAt(rows[i], t.columns[0].offset), cases[i].referrer);
        EXPECT_EQ(IntAt(rows[i], OffsetOf(t, kCodeVisits)), cases[i].visits) << cases[i].referrer;
        EXPECT_EQ(IntAt(rows[i], OffsetOf(t, kCodeSessions)), 2) << cases[i].referrer;
        EXPECT_EQ(TextAt(rows[i], OffsetOf(t, kCodeAvgPages)), "4.00") << cases[i].referrer;
        EXPECT_EQ(ReadRowRefs(ClickPathRefsFile(Store()), 39, static_cast<int>(i) + 1).size(), 2u)
            << cases[i].referrer;
    }
    EXPECT_EQ(Totals(Store(), "r_39"), (std::vector<std::string>{"6", "4"}));
}

// With threads the sessions without paid clicks are passed over beside one another; those with
// clicks still claim their click ids in session order, so a later session whose ids an earlier
// one claimed drops them as on one thread, and every session is left marked as on one thread.
TEST_F(DisplayNetworkReport, ThreadsLeaveTheRowsFileAndSessionsOfOneThread) {
    struct Left {
        std::vector<std::vector<unsigned char>> rows;
        std::vector<std::int32_t> refs;
        std::string file, records;
        std::vector<int> marks;
    };
    const auto runOn = [&](int threads) {
        TempDir folder;
        EngineDocument document(folder.path());
        document.threads = threads;
        document.definitions.at(39).excludeSpider = false;
        ReportPass run(Noon(2024, 3, 1));
        std::vector<ClickPathSession*> sessions;
        for (std::int32_t i = 0; i < 3000; ++i) {
            ClickPathSession& s = run.Add({.start = 10 * i, .spider = i % 13 == 4, .robot = i % 11 == 3});
            s.lastTrackingTime = s.lastHitTime;
            if (i % 7 == 0)
                for (int k = 0; k < 1 + i % 3; ++k)
                    s.AddPaidClickRecord({run.FirstTime() + 10 * i + 20 * k,
                                          "www.site-" + std::to_string(i % 5) + ".example",
                                          "id" + std::to_string((i / 7) % 40 + k), 5, 200});
            sessions.push_back(&s);
        }
        const std::filesystem::path store = RunNetworkIn(document, run, folder);
        Left left;
        left.rows = StoredRows(store, "r_39");
        left.refs = ReadRowRefs(ClickPathRefsFile(store), 39, 1);
        left.file = ReadFileBytes(folder / kDisplayNetworkUsersFileName);
        left.records = ReadFileBytes(folder / "rUsrsRec_39.db");
        for (const ClickPathSession* s : sessions)
            left.marks.push_back(s->paidRecordsConsolidated * 4 + s->paidHitsConsolidated * 2 +
                                 s->doubleClickMarker);
        return left;
    };
    const Left one = runOn(1);
    ASSERT_EQ(one.rows.size(), 5u);
    ASSERT_FALSE(one.file.empty());
    ASSERT_GT(one.records.size(), static_cast<std::size_t>(kVisitorRecordFileHead));
    for (const int threads : {2, 4}) {
        const Left more = runOn(threads);
        EXPECT_EQ(more.rows, one.rows) << threads;
        EXPECT_EQ(more.refs, one.refs) << threads;
        EXPECT_EQ(more.file, one.file) << threads;
        EXPECT_EQ(more.records, one.records) << threads;
        EXPECT_EQ(more.marks, one.marks) << threads;
    }
}

TEST_F(DisplayNetworkReport, ThePaidVisitorFileOfManyVisitorsIsTheOneOfOneThread) {
    // Enough clicking visitors for their lines to be formatted in stretches.
    const auto fileOn = [&](int threads) {
        TempDir folder;
        EngineDocument document(folder.path());
        document.threads = threads;
        ReportPass run(Noon(2024, 3, 1));
        for (std::int32_t i = 0; i < 600; ++i) {
            ClickPathSession& s =
                run.Add({.start = 10 * i,
                         .address = "10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200)});
            s.lastTrackingTime = s.lastHitTime;
            s.AddPaidClickRecord({run.FirstTime() + 10 * i, "www.site-" + std::to_string(i % 3) + ".example",
                                  "u" + std::to_string(i), 5, 200});
        }
        RunNetworkIn(document, run, folder);
        return ReadFileBytes(folder / kDisplayNetworkUsersFileName);
    };
    const std::string one = fileOn(1);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 600);
    EXPECT_EQ(fileOn(4), one);
}

// A visitor-record file that cannot take its place is told as one thread tells it, and the run
// is not a success of it; the rows and the click-path references are whole, the folder in the
// file's place is left as it was, no replacement is left behind, and a paid-visitor file that
// is still written (beside the run it is) is the whole one.
TEST_F(DisplayNetworkReport, AVisitorRecordFileThatCannotBeReplacedIsToldAndTheRestIsWhole) {
    struct Left {
        std::vector<std::vector<unsigned char>> rows;
        std::vector<std::int32_t> refs;
        std::vector<std::string> messages, names;
        bool paidFile = false;
        std::string file;
    };
    const auto runOn = [&](int threads, bool blocked) {
        TempDir folder;
        EngineDocument document(folder.path());
        document.threads = threads;
        ReportPass run(Noon(2024, 3, 1));
        for (std::int32_t i = 0; i < 40; ++i) {
            ClickPathSession& s = run.Add({.start = 10 * i});
            s.lastTrackingTime = s.lastHitTime;
            s.AddPaidClickRecord({run.FirstTime() + 10 * i, "www.site-" + std::to_string(i % 3) + ".example",
                                  "u" + std::to_string(i), 5, 200});
        }
        // A folder in the file's place cannot be replaced by a file.
        if (blocked) std::filesystem::create_directories(folder / "rUsrsRec_39.db" / "inside");
        messages.Clear();
        const std::filesystem::path store = RunNetworkIn(document, run, folder);
        Left left;
        left.rows = StoredRows(store, "r_39");
        left.refs = ReadRowRefs(ClickPathRefsFile(store), 39, 1);
        for (const auto& m : messages.shown())
            left.messages.push_back(m.text.substr(0, m.text.find(folder.path().string())));
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename() != kDisplayNetworkUsersFileName)
                left.names.push_back(entry.path().filename().string());
        std::sort(left.names.begin(), left.names.end());
        left.paidFile = std::filesystem::exists(folder / kDisplayNetworkUsersFileName);
        if (left.paidFile) left.file = ReadFileBytes(folder / kDisplayNetworkUsersFileName);
        if (blocked) EXPECT_TRUE(std::filesystem::is_directory(folder / "rUsrsRec_39.db" / "inside"));
        return left;
    };
    const Left whole = runOn(1, false);
    ASSERT_EQ(whole.rows.size(), 3u);
    ASSERT_TRUE(whole.messages.empty());
    ASSERT_TRUE(whole.paidFile);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const Left failed = runOn(threads, true);
        ASSERT_EQ(failed.messages.size(), 2u);
        EXPECT_EQ(failed.messages[0], "The visitor records of report 39 cannot be written to ");
        EXPECT_NE(failed.messages[1].find("could not be generated: The visitor records of r_39"),
                  std::string::npos);
        EXPECT_EQ(failed.rows, whole.rows);
        EXPECT_EQ(failed.refs, whole.refs);
        EXPECT_EQ(failed.names, whole.names) << "no replacement is left behind";
        if (failed.paidFile) EXPECT_EQ(failed.file, whole.file);
    }
}

TEST_F(DisplayNetworkReport, AVisitorLineNeverPassesTheReadersLimit) {
    DisplayNetworkVisitor v;
    v.reference = 3;
    v.address = "10.0.0.1";
    for (int i = 0; i < 5; ++i)
        v.clicks.push_back({i, 1, "www.site.example", "abc"});
    bool cut = false;
    const std::string whole = FormatDisplayNetworkLine(v, kPaidVisitorLineLimit, cut);
    EXPECT_FALSE(cut);
    const std::string shorter = FormatDisplayNetworkLine(v, 100, cut);
    EXPECT_TRUE(cut);
    EXPECT_LE(shorter.size(), 101u);
    EXPECT_EQ(shorter.substr(shorter.size() - 3), "}}\n");
    EXPECT_EQ(whole.substr(0, shorter.size() - 3), shorter.substr(0, shorter.size() - 3));
}

TEST_F(DisplayNetworkReport, APlainRunStartsThePaidVisitorFileAfreshACumulativeOneAppends) {
    const std::string ad =
        "http://pagead2.googlesyndication.com/pagead/ads?client=ca-pub-1&url=http://www.blog.example/"
        "post.html&gclid=abc";
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        AnalysisRun run;
        if (mode) run.Project(mode);
        for (int day = 1; day <= 2; ++day)
            run.Analyse(std::to_string(day) + ".log",
                        Line("10.0.3.1", 5, day, "10:00:00", "/landing.html", ad.c_str()));
        const std::string text = ReadFileBytes(run.doc.WorkFileFolder() / kDisplayNetworkUsersFileName);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), mode ? 2 : 1);
        EXPECT_NE(text.find("www.blog.example"), std::string::npos);
    }
}

} // namespace
} // namespace quarn::test
