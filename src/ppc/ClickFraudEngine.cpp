#include "ppc/ClickFraudEngine.h"

#include <algorithm>
#include <bit>
#include <future>
#include <system_error>
#include <thread>

#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "reports/BrowserNumbering.h"
#include "reports/ClickPathRefs.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/ResultReader.h"

namespace quarn {

namespace {

// The numbers ascending, each once. Session numbers are dense, so a bit per number of their span
// orders them in one pass where a sort would compare them n log n times.
std::vector<std::int32_t> SortedUnique(std::vector<std::int32_t> numbers) {
    if (numbers.empty()) return numbers;
    const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
    const std::int32_t first = *low;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(*high) - first) + 1;
    if (span / 64 > numbers.size()) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        return numbers;
    }
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(span / 64 + 1));
    for (const std::int32_t n : numbers) {
        const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(n) - first);
        bits[offset / 64] |= std::uint64_t{1} << (offset % 64);
    }
    numbers.clear();
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            numbers.push_back(static_cast<std::int32_t>(static_cast<std::int64_t>(first) +
                                                        static_cast<std::int64_t>(w * 64) +
                                                        std::countr_zero(word)));
    return numbers;
}

// Where a row's references lie in the block's words.
struct RowRefs {
    std::int32_t row;
    std::uint32_t offset;
    std::uint32_t count;
    bool taken; // given to a report row
};

// The rows of a block by number; of a number met twice the first is the one that counts.
std::vector<RowRefs> IndexRefRows(const std::vector<std::int32_t>& block) {
    std::vector<RowRefs> index;
    const std::int32_t* words = block.data();
    ForEachRefRow(words, words + block.size(),
                  [&](std::int32_t row, const std::int32_t* refs, std::size_t n) {
                      index.push_back({row, static_cast<std::uint32_t>(refs - words),
                                       static_cast<std::uint32_t>(n), false});
                  });
    const auto byRow = [](const RowRefs& a, const RowRefs& b) { return a.row < b.row; };
    if (!std::is_sorted(index.begin(), index.end(), byRow))
        std::stable_sort(index.begin(), index.end(), byRow);
    index.erase(std::unique(index.begin(), index.end(),
                            [](const RowRefs& a, const RowRefs& b) { return a.row == b.row; }),
                index.end());
    return index;
}

} // namespace

// What the report's store gives, read apart from the rest of the load: each
// row's text and references laid out one after the other, so that building the rows touches
// only these and not the whole stored records.
struct ClickFraudEngine::ReportDetail {
    bool opened = false; // the report's table
    ReadError openError = ReadError::None;
    bool rowsRead = false;
    struct Row {
        std::size_t textEnd = 0; // the text follows the row before's in texts
        std::size_t refsBegin = 0;
        std::size_t refsEnd = 0; // into block
    };
    std::vector<Row> rows;
    std::string texts;
    std::vector<std::int32_t> block;    // the newest reference block's words
    std::vector<std::int32_t> sessions; // of every row, ascending, each once
};

ClickFraudEngine::ReportDetail ClickFraudEngine::ReadReportDetail(const ClickAbuseSources& sources) {
    ReportDetail d;
    auto reader = ResultReader::Open(sources.resultStore, sources.reportId, nullptr);
    if (!reader) {
        d.openError = reader.error();
        return d;
    }
    d.opened = true;
    auto rows = reader->ReadAllRows();
    if (!rows) return d;
    d.rowsRead = true;
    std::size_t textColumn = reader->Columns().size();
    for (std::size_t c = 0; c < reader->Columns().size(); ++c)
        if (reader->Columns()[c].field == 1) textColumn = c;
    // The report's block is read once and indexed by row: a walk of the file per row would cost
    // the rows times the file, and a map of vectors a node and a copy per row.
    std::optional<std::vector<std::int32_t>> block =
        ReadRefBlockWords(ClickPathRefsFileFor(sources.resultStore, sources.reportId, sources.cumulativeRefs),
                          sources.reportId);
    std::vector<RowRefs> index;
    if (block) {
        index = IndexRefRows(*block);
        d.block = std::move(*block);
    }
    const std::size_t count = rows->size();
    d.rows.resize(count);
    std::vector<std::int32_t> all;
    all.reserve(d.block.size());
    auto next = index.begin();
    for (std::size_t i = 0; i < count; ++i) {
        ReportDetail::Row& row = d.rows[i];
        d.texts += rows->Text(i, textColumn);
        row.textEnd = d.texts.size();
        const std::int32_t key = rows->Key(i);
        // The block lists the rows in the table's order, as a rule: the entry after the last one
        // found is tried before a search.
        auto found = next != index.end() && next->row == key
                         ? next
                         : std::lower_bound(index.begin(), index.end(), key,
                                            [](const RowRefs& r, std::int32_t k) { return r.row < k; });
        if (found != index.end()) next = found + 1;
        // A row's references go to the first report row of its number.
        if (found != index.end() && found->row == key && !found->taken) {
            found->taken = true;
            row.refsBegin = found->offset;
            row.refsEnd = found->offset + found->count;
            all.insert(all.end(), d.block.begin() + static_cast<std::ptrdiff_t>(row.refsBegin),
                       d.block.begin() + static_cast<std::ptrdiff_t>(row.refsEnd));
        }
    }
    d.sessions = SortedUnique(std::move(all));
    return d;
}

const char* NoImageFileName(int reportId) {
    if (reportId == kDisplayNetworkReportId) return kAdwordsNoImagesFileName;
    if (reportId == kPaidReferrerReportId) return kExtRefNoImagesFileName;
    return kKeywordsNoImagesFileName;
}

ClickFraudEngine::ClickFraudEngine(ClickAbuseSources sources, ClickAbuseServices services)
    : sources_(std::move(sources)), services_(std::move(services)) {
    // The report's rows and their references are read meanwhile on a thread of their own: they
    // need nothing loaded before them, and reading them shows and asks nothing, so the questions
    // and the status lines keep their order on this thread.
    std::packaged_task<ReportDetail()> readDetail([this] { return ReadReportDetail(sources_); });
    std::future<ReportDetail> detail = readDetail.get_future();
    std::jthread reader; // joined on the way out, whichever way that is
    try {
        reader = std::jthread(std::ref(readDetail));
    } catch (const std::system_error&) {
        readDetail(); // no thread to be had: read first
    }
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
    // Read while the rows may still be on their way; kept only when they load.
    std::vector<NoImageLine> noImagePages =
        ReadNoImageFile(sources_.workFolder / NoImageFileName(sources_.reportId));
    ReportDetail read = detail.get();
    if (!LoadDetailAndReferrers(read)) {
        loadFailed_ = true;
        return;
    }
    LoadCountryPageCounts();
    noImagePages_ = std::move(noImagePages);
    Status("Loading proxies, please wait");
    LoadProxyLists(sources_.proxyFolder, sources_.now, proxies_);
}

ClickFraudEngine::~ClickFraudEngine() = default;

void ClickFraudEngine::Status(const std::string& text) const {
    if (services_.status) services_.status(text);
}

bool ClickFraudEngine::LoadDetailAndReferrers(ReportDetail& detail) {
    conversion_ = ConversionGoal();
    conversion_.siteDomain = sources_.siteDomain;
    if (!detail.opened && detail.openError != ReadError::Absent) return false;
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
    if (!detail.opened || !detail.rowsRead) return false;
    const std::size_t count = detail.rows.size();
    rowSessions_.reserve(count);
    std::size_t textBegin = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if ((i + 1) % 200 == 0)
            Status("Loading detail and referers, line num:" + std::to_string(i + 1) + " of " +
                   std::to_string(count));
        const ReportDetail::Row& row = detail.rows[i];
        rowSessions_.emplace_back(
            detail.texts.substr(textBegin, row.textEnd - textBegin),
            std::vector<std::int32_t>(detail.block.begin() + static_cast<std::ptrdiff_t>(row.refsBegin),
                                      detail.block.begin() + static_cast<std::ptrdiff_t>(row.refsEnd)));
        textBegin = row.textEnd;
    }
    reportSessions_ = std::move(detail.sessions);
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
