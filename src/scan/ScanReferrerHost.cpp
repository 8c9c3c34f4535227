#include "scan/ScanReferrerHost.h"

#include <algorithm>

#include "goals/ReportFilterCondition.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ScanTables.h"
#include "visitors/RefererManager.h"

namespace quarn {

namespace {

// Numbers beyond this (a damaged store) keep their phrase afresh instead of growing the table.
constexpr std::int32_t kKeptPhraseLimit = 1 << 24;

using LaterReferral = ScanReferrerHost::LaterReferral;

// The pass's copy of the phrase: one phrase number names one phrase for the pass, so the pool
// is asked once per number.
std::string_view KeptPhrase(ClickPathSession& session, std::string_view phrase, std::int32_t key,
                            std::vector<std::string_view>& kept) {
    if (key < 0 || key >= kKeptPhraseLimit) return session.KeepText(phrase);
    const auto i = static_cast<std::size_t>(key);
    if (i >= kept.size()) kept.resize(std::max(i + 1, kept.size() * 2));
    std::string_view& slot = kept[i];
    if (slot.data() == nullptr) slot = session.KeepText(phrase);
    return slot;
}

// A scan session as the referrer analysis sees it.

class SessionForReferrers final : public ReferrerSession {
  public:
    // later: the referrals go there, to be handed to the session before the referrer reports.
    SessionForReferrers(ClickPathSession& session, std::int8_t acceptsCookies,
                        std::vector<std::string_view>& keptPhrases, std::vector<LaterReferral>* later)
        : session_(session), acceptsCookies_(acceptsCookies), keptPhrases_(keptPhrases), later_(later) {}
    bool AcceptsCookies() const override {
        if (acceptsCookies_ >= 0) return acceptsCookies_ != 0;
        return !session_.IdentityCookie().empty() && session_.IdentityCookie() != "-";
    }
    void AddSearchReferral(const EngineReferral& r) override {
        SearchReferral kept;
        kept.numbers[0] = r.paid;
        kept.numbers[1] = r.pageIndex;
        kept.numbers[2] = r.engineIndex;
        if (later_) {
            // The call's page hit is the session's page hit numbered pageIndex. A numbered
            // phrase stays where it is until the hand-over, which keeps it.
            kept.paidHit = r.paid != 0;
            const bool numbered = r.phraseKey >= 0 && r.phraseKey < kKeptPhraseLimit;
            kept.phrase = numbered ? r.phrase : session_.KeepText(r.phrase);
            later_->push_back({&session_, kept, numbered ? r.phraseKey : -1});
            return;
        }
        kept.phrase = KeptPhrase(session_, r.phrase, r.phraseKey, keptPhrases_);
        const auto& hits = session_.pageHits;
        if (r.pageIndex >= 0 && static_cast<std::size_t>(r.pageIndex) < hits.size())
            kept.paidHit = hits[static_cast<std::size_t>(r.pageIndex)].paid;
        session_.AddSearchReferral(kept);
    }

  private:
    ClickPathSession& session_;
    std::int8_t acceptsCookies_;
    std::vector<std::string_view>& keptPhrases_;
    std::vector<LaterReferral>* later_;
};

} // namespace

ReportTask ToReportTask(const ReferrerReportTask& task, const ReportDefinitionMap& definitions) {
    ReportTask t;
    t.reportId = task.reportId;
    t.kind = task.kind;
    t.shortTitle = task.name;
    t.fieldCodes = task.columnTypes;
    if (const auto it = definitions.find(task.reportId); it != definitions.end())
        t.defSortCol = it->second.defSortCol;
    t.rowFilter = ReferrerConditions();
    return t;
}

ScanReferrerHost::ScanReferrerHost(RefererDocument& document, ScanReferrerSettings settings)
    : document_(document), settings_(std::move(settings)) {}

ScanReferrerHost::~ScanReferrerHost() = default;

void ScanReferrerHost::SetupReferrerReports(const std::vector<ReferrerReportTask>& tasks, EntryPage& root,
                                            const std::filesystem::path& clickPathStore) {
    static const ReportDefinitionMap kNone;
    const ReportDefinitionMap& definitions = settings_.definitions ? *settings_.definitions : kNone;
    // Each pass starts afresh: the previous pass's statistics were its own.
    manager_ = std::make_shared<RefererManager>(settings_.projectFolder, definitions, settings_.dataFolder,
                                                document_);
    manager_->SetEntryTable(&root);
    root_ = &root;
    manager_->SetClickPathStorePath(clickPathStore);
    if (settings_.engines) manager_->SetSearchEngines(*settings_.engines);
    std::vector<std::string_view>().swap(keptPhrases_); // the numbers were the last pass's
    std::vector<LaterReferral>().swap(later_);          // so were the sessions
    tasks_.clear();
    tasks_.reserve(tasks.size());
    for (const ReferrerReportTask& task : tasks)
        tasks_.push_back(ToReportTask(task, definitions));
    manager_->SetupReferrerReports(tasks_, "title");
}

void ScanReferrerHost::SetCurrentPageText(std::string_view text, std::int32_t pageId) {
    if (manager_) manager_->SetCurrentPage(text, pageId);
}

void ScanReferrerHost::SetVisitorNumber(std::int32_t visitor) {
    if (manager_) manager_->SetVisitorNumber(visitor);
}

void ScanReferrerHost::AnalyseReferrer(const ReferrerCall& call) {
    if (!manager_ || !call.session) return;
    SessionForReferrers session(*call.session, call.acceptsCookies, keptPhrases_,
                                call.searchReferralLater ? &later_ : nullptr);
    ReferrerPageHit hit;
    if (call.pageHit) {
        hit.pageId = call.pageHit->pageId;
        hit.time = call.pageHit->time;
        hit.paid = call.pageHit->paid;
    }
    manager_->AnalyseReferrer(call.textId, call.text, session, call.visitor, call.firstPage, hit,
                              call.pageIndex, 1, call.external, call.hasPaidClickRecords);
}

std::string_view ScanReferrerHost::EngineHostText() const {
    return manager_ ? std::string_view(manager_->EngineHostText()) : std::string_view();
}

std::string_view ScanReferrerHost::CurrentKeyText() const {
    return manager_ ? std::string_view(manager_->CurrentKeyText()) : std::string_view();
}

void ScanReferrerHost::SetUserManager(AuthUsersManager& users) {
    if (manager_) manager_->SetAuthUsersManager(&users);
}

void ScanReferrerHost::JoinReferrerWritesLater() {
    if (manager_) manager_->JoinReportWritesLater();
}

void ScanReferrerHost::JoinReferrerWrites() {
    if (manager_) manager_->JoinReportWrites();
}

void ScanReferrerHost::FinishScan(JobHost& progress) {
    if (!manager_) return;
    manager_->SetProgressWindow(&progress);
    // The referrals kept for later reach their sessions beside the statistics, which read
    // none of them; the referrer reports do.
    manager_->FinishScan([this] {
        for (LaterReferral& r : later_) {
            if (r.phraseKey >= 0)
                r.referral.phrase = KeptPhrase(*r.session, r.referral.phrase, r.phraseKey, keptPhrases_);
            r.session->AddSearchReferral(r.referral);
        }
        std::vector<LaterReferral>().swap(later_);
    });
    std::vector<std::string_view>().swap(keptPhrases_);
    // The referrer reports are written: the statistics' maps go for the rest of the report run
    // (the manager builds them again if asked). The scan's tables go with the pass.
    // Their millions of nodes are freed beside the report run, on a thread of their own.
    auto released = std::make_shared<RefererStatistics>(manager_->ReleaseStatistics());
    ReleaseLater([released] { *released = {}; });
    // So are the sessions' search referrals: the keyword optimiser, fed by the referrer reports,
    // was their last reader (the last session to drop them frees their room).
    if (root_) {
        for (std::int32_t i = 0; i <= root_->GetLastEntryIndex(); ++i)
            if (ClickPathSession* s = root_->GetEntryAt(i) ? root_->GetEntryAt(i)->GetSession() : nullptr)
                s->DropSearchReferrals();
    }
    manager_->SetEntryTable(nullptr);
    manager_->SetProgressWindow(nullptr);
    manager_->SetAuthUsersManager(nullptr);
}

} // namespace quarn
