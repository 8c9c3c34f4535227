#include "scan/ScanProgress.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "ScriptedMessages.h"

namespace quarn {
namespace {

class CountingHost : public JobHost {
  public:
    void SetProgressText(const std::string& text) override { last = text; }
    void DisableCancelButton() override { cancelDisabled = true; }
    void Finished() override { ++finished; }
    std::string last;
    bool cancelDisabled = false;
    int finished = 0;
};

TEST(JobSelection, FirstSelectingMemberWins) {
    struct Case {
        JobRequest request;
        JobKind kind;
        bool cancelEnabled;
        const char* status;
    } cases[] = {
        {{true, true, true, "x", true, "/logs/a.log"},
         JobKind::LogScan,
         true,
         "Reading Log File:/logs/a.log"},
        {{false, true, true, "x", true, ""}, JobKind::CustomReport, true, "x"},
        {{false, false, true, "x", true, ""}, JobKind::KeywordOptimiser, true, "x"},
        {{false, false, false, "", true, ""}, JobKind::HtmlExport, false, "Generating HTML Files"},
        {{false, false, false, "Rates", true, ""}, JobKind::VisitorReport, false, "Rates"},
        {{false, false, false, "Merging", false, ""}, JobKind::CumulativeMerge, true, "Merging"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectJob(c.request), c.kind) << c.status;
        EXPECT_EQ(CancelEnabledAtStart(c.kind), c.cancelEnabled) << c.status;
        EXPECT_EQ(InitialStatusText(c.request), c.status);
    }
}

TEST(JobHostTest, FinishedOnEveryPathAndAnExceptionBecomesAMessage) {
    test::ScriptedMessages messages;
    struct Case {
        std::function<void(JobHost&)> body;
        bool message;
    } cases[] = {
        {[](JobHost&) {}, false},
        {[](JobHost&) { throw std::runtime_error("disk full"); }, true},
        {[](JobHost&) { throw 42; }, true},
    };
    for (const Case& c : cases) {
        messages.Clear();
        CountingHost host;
        JobThread thread;
        thread.Start(host, c.body);
        thread.Join();
        EXPECT_EQ(host.finished, 1);
        EXPECT_EQ(!messages.shown().empty(), c.message);
    }
    EXPECT_TRUE(messages.Saw("stopped"));
}

TEST(JobSelection, EachKindRunsItsNamedProcedureAndAMissingOneOnlyEnds) {
    std::vector<std::string> ran;
    JobProcedures procedures;
    procedures.logScanThread = [&](JobHost&) { ran.push_back("scan"); };
    procedures.htmlExportThread = [&](JobHost&) { ran.push_back("html"); };
    procedures.cumulativeMergeThread = [&](JobHost&) { ran.push_back("merge"); };
    const JobProcedure run = DispatchJobs(procedures);
    for (JobKind kind : {JobKind::LogScan, JobKind::CustomReport, JobKind::KeywordOptimiser,
                         JobKind::HtmlExport, JobKind::VisitorReport, JobKind::CumulativeMerge}) {
        CountingHost host;
        RunJob(host, [&](JobHost& h) { run(kind, h); });
        EXPECT_EQ(host.finished, 1);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"scan", "html", "merge"}));
}

TEST(JobHostTest, PercentageIsClampedAndCancelEventIsConsumedByOnePoll) {
    ScanProgressState& state = TheScanProgress();
    state.Reset();
    CountingHost host;
    host.SetPercentage(140);
    EXPECT_EQ(state.percentage, 100);
    host.SetPercentage(-3);
    EXPECT_EQ(state.percentage, 0);

    EXPECT_FALSE(host.CancelRequested());
    state.RequestCancel();
    state.RequestCancel(); // twice before a poll: still one signal
    EXPECT_TRUE(host.CancelRequested());
    EXPECT_TRUE(host.PollCancelEvent());
    EXPECT_FALSE(host.PollCancelEvent());
    EXPECT_TRUE(host.CancelRequested()); // the flag stays
    state.Reset();
}

} // namespace
} // namespace quarn
