#include "ppc/ClickFraudEngine.h"

#include <algorithm>

#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "reports/BrowserNumbering.h"
#include "reports/ClickPathRefs.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/ResultReader.h"

namespace quarn {

const char* NoImageFileName(int reportId) {
    if (reportId == kDisplayNetworkReportId) return kAdwordsNoImagesFileName;
    if (reportId == kPaidReferrerReportId) return kExtRefNoImagesFileName;
    return kKeywordsNoImagesFileName;
}

ClickFraudEngine::ClickFraudEngine(ClickAbuseSources sources, ClickAbuseServices services)
    : sources_(std::move(sources)), services_(std::move(services)) {
    shared_.Load(sources_.dialupRanges);
    shared_.SetProviderDomain(sources_.dialupDomain);
    translators_.Load(sources_.translators);
    OfferProxyListUpdate(sources_.proxyFolder, sources_.now,
                         {services_.serviceSite, services_.link, services_.status});
    LoadLongBrowsers(sources_.workFolder / kLongBrowsersFileName, longBrowsers_, &browserNames_);

    Status("Extracting user's sessions to build reports, please wait");
    std::int32_t allVisits = 0;
    for (const auto& [text, entry] : longBrowsers_)
        allVisits += entry.count;
    visitors_ = LoadPaidVisitors(sources_.workFolder / PaidVisitorFileName(sources_.reportId),
                                 sources_.reportId, longBrowsers_, allVisits, services_.status);

    Status("Loading detail and referers");
    if (!LoadDetailAndReferrers()) {
        loadFailed_ = true;
        return;
    }
    LoadCountryPageCounts();
    noImagePages_ = ReadNoImageFile(sources_.workFolder / NoImageFileName(sources_.reportId));
    Status("Loading proxies, please wait");
    LoadProxyLists(sources_.proxyFolder, sources_.now, proxies_);
}

ClickFraudEngine::~ClickFraudEngine() = default;

void ClickFraudEngine::Status(const std::string& text) const {
    if (services_.status) services_.status(text);
}

bool ClickFraudEngine::LoadDetailAndReferrers() {
    conversion_ = ConversionGoal();
    conversion_.siteDomain = sources_.siteDomain;
    auto reader = ResultReader::Open(sources_.resultStore, sources_.reportId, nullptr);
    if (!reader && reader.error() != ReadError::Absent) return false;
    if (sources_.definition) {
        ConversionFieldChoice choice;
        if (services_.chooseColumn &&
            !services_.chooseColumn(sources_.definition->columns, services_.initialColumnIndex, choice))
            return false;
        if (choice.selectedIndex != 0) {
            conversion_.type = choice.goalType;
            conversion_.target = choice.goalTarget;
            if (sources_.reportId == kPaidSearchReportId && services_.storeChosenColumn)
                services_.storeChosenColumn(choice.selectedIndex);
            const ActionDef* goal = sources_.goals ? sources_.goals->Find(choice.goalId) : nullptr;
            if (goal && goal->evaluator &&
                (goal->evaluator->Type() == kActionCombineActions ||
                 goal->evaluator->Type() == kActionVisitXNbPages))
                conversionGoal_ = goal->evaluator->Clone();
            conversion_.goal = conversionGoal_.get();
        }
    }
    if (!reader) return false;
    auto rows = reader->ReadAllRows();
    if (!rows) return false;
    std::size_t textColumn = reader->Columns().size();
    for (std::size_t c = 0; c < reader->Columns().size(); ++c)
        if (reader->Columns()[c].field == 1) textColumn = c;
    // The report's block is read once into a map: a walk of the file per row would cost the
    // rows times the file.
    std::optional<RefRows> refs =
        ReadRefBlock(ClickPathRefsFileFor(sources_.resultStore, sources_.reportId, sources_.cumulativeRefs),
                     sources_.reportId);
    const std::size_t count = rows->size();
    std::vector<std::int32_t> all;
    rowSessions_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if ((i + 1) % 200 == 0)
            Status("Loading detail and referers, line num:" + std::to_string(i + 1) + " of " +
                   std::to_string(count));
        std::vector<std::int32_t> sessions;
        if (refs) {
            const auto found = refs->find(rows->Key(i));
            if (found != refs->end()) sessions = std::move(found->second);
        }
        all.insert(all.end(), sessions.begin(), sessions.end());
        rowSessions_.emplace_back(std::string(rows->Text(i, textColumn)), std::move(sessions));
    }
    // Sorted first, the set is built in one pass rather than by a search per session.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    reportSessions_.insert(all.begin(), all.end());
    return true;
}

void ClickFraudEngine::LoadCountryPageCounts() {
    if (!sources_.countryDefinition) return;
    auto reader = ResultReader::Open(sources_.resultStore, 8, sources_.countryDefinition);
    if (!reader) return;
    const auto pages = reader->ColumnOf(static_cast<ReportFieldCode>(0));
    if (!pages || reader->Columns().empty()) return;
    auto rows = reader->ReadAllRows();
    if (!rows) return;
    for (std::size_t i = 0; i < rows->size(); ++i)
        countryPageCounts_.emplace(std::string(rows->Text(i, 0)), rows->Number(i, *pages));
}

void ClickFraudEngine::UseConversionGoal(std::int32_t type, std::string target) {
    conversionGoal_.reset();
    conversion_.goal = nullptr;
    conversion_.type = type;
    conversion_.target = std::move(target);
    conversion_.siteDomain = sources_.siteDomain;
}

int ClickFraudEngine::FindConversions() {
    if (conversion_.type == -1) return 0;
    return quarn::FindConversions(sources_.clickPathStore, conversion_, visitors_.paidSessions,
                                  services_.status);
}

PaidClickMaps ClickFraudEngine::BuildClickMaps(const std::string& rowText, const CountryLookup& country) {
    Status("Loading structures");
    PaidClickMaps maps = quarn::BuildClickMaps(rowText, rowSessions_, reportSessions_, visitors_.paidSessions,
                                               visitors_.clickReferrers, sources_.reportId, country);
    // Translator addresses are remarked in the visit rows.
    for (PaidClickMultimap* map : {&maps.byAddress, &maps.byCookie, &maps.byCountry})
        for (auto& [key, record] : *map)
            translators_.Find(record.address, record.specificity);
    return maps;
}

void ClickFraudEngine::ImportAdAccountReport(const std::vector<std::filesystem::path>& files,
                                             const AdPriceSink& prices) {
    ImportAdAccountFiles(files, siteAdStats_, prices);
}

} // namespace quarn
