// The referrer analysis of a real run: the ReferrerAnalysisHost that owns each pass's
// RefererManager. It turns the scan's referrer report tasks into the manager's tasks, adapts the
// scan's sessions to what the manager reads and writes of them, forwards the per-page calls and
// ends the pass with FinishScan (the referrer reports, then the engines' counters).
//
// The report engine comes from the RefererDocument handed in (MakeReferrerReportEngine); without
// one the statistics are still gathered and stay readable through Manager() until the next pass.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "config/SearchEngineDef.h"
#include "scan/ReportRunHost.h"
#include "scan/SessionRecords.h"
#include "visitors/ReportTask.h"

namespace quarn {

class RefererDocument;
class RefererManager;

struct ScanReferrerSettings {
    std::filesystem::path projectFolder, dataFolder;
    const ReportDefinitionMap* definitions = nullptr; // outlives the host
    std::vector<SearchEngineDef>* engines = nullptr;  // the run's engine list; its counters fill
};

class ScanReferrerHost final : public ReferrerAnalysisHost {
  public:
    ScanReferrerHost(RefererDocument& document, ScanReferrerSettings settings);
    ~ScanReferrerHost() override;

    void SetupReferrerReports(const std::vector<ReferrerReportTask>& tasks, EntryPage& root,
                              const std::filesystem::path& clickPathStore) override;
    // The texts are the scan's own (its page and referrer dictionaries): a page's text stays
    // valid until its referrers are analysed, an external referrer's for the whole pass, and
    // one number always names one text, so that the analysis of a text is done once.
    void SetCurrentPageText(std::string_view text, std::int32_t pageId) override;
    void SetVisitorNumber(std::int32_t visitor) override;
    void AnalyseReferrer(const ReferrerCall& call) override;
    std::string_view EngineHostText() const override;
    std::string_view CurrentKeyText() const override;
    void SetUserManager(AuthUsersManager& users) override;
    void FinishScan(JobHost& progress) override;
    void JoinReferrerWritesLater() override;
    void JoinReferrerWrites() override;

    // The last pass's analysis (null before the first pass); shared so that its statistics can
    // outlive the host.
    std::shared_ptr<RefererManager> Manager() const { return manager_; }

    // A search referral whose session is handed it later; with a phrase number, its phrase is
    // still the analysis's own (the hand-over keeps it).
    struct LaterReferral {
        ClickPathSession* session;
        SearchReferral referral;
        std::int32_t phraseKey;
    };

  private:
    RefererDocument& document_;
    ScanReferrerSettings settings_;
    std::shared_ptr<RefererManager> manager_;
    std::vector<ReportTask> tasks_; // the report engine is handed these by reference
    EntryPage* root_ = nullptr;     // the pass's sessions
    // By the analysis's phrase number: the phrase as the pass's text pool keeps it.
    std::vector<std::string_view> keptPhrases_;
    // The pass's referrals kept for later (ReferrerCall::searchReferralLater), in the order made.
    std::vector<LaterReferral> later_;
};

// The manager's task of one scan task: its field codes without the closing -1 kept as given,
// the definition's default sort column and the shared referrer-row conditions.
ReportTask ToReportTask(const ReferrerReportTask& task, const ReportDefinitionMap& definitions);

} // namespace quarn
