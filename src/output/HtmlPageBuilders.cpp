#include "output/HtmlPageBuilders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <optional>
#include <set>
#include <system_error>

#include "config/StandardReports.h"
#include "output/GifChart.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "reports/ValueStats.h"
#include "store/DBInterface.h"
#include "store/ReportFieldCode.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr std::int32_t kCustomReport = kCustomReportId;
constexpr std::int32_t kStoredOrderReport = 43;
constexpr std::int32_t kSessionsReport = 36;
constexpr int kMoneyBit = 0x4000;
constexpr const char* kDistributionTable = "F_AVG_NB_PAGES_PER_VIS_VALUES";
constexpr const char* kImagesFolder = "images";

std::string Format(const char* fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

std::string TableName(std::int32_t id) { return "r_" + std::to_string(id); }

bool HasSubGroup(const GlobalReportsDefinition& d) { return !d.text_col17.empty() && d.text_col17 != "NULL"; }

// The records of the report in page order: by the default sort field, ascending when column 10
// says so, ties in stored order; report 43 in stored order.
std::vector<std::size_t> PageOrder(const ResultRows& rows, const ResultReader& reader,
                                   const GlobalReportsDefinition& d) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (d.ID == kStoredOrderReport) return order;
    std::optional<std::size_t> sortColumn;
    const auto& columns = reader.Columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].field == d.defSortCol) sortColumn = c;
    if (!sortColumn) return order;
    const std::size_t c = *sortColumn;
    const CellKind kind = columns[c].kind;
    const bool ascending = d.int_col10 == 1;
    // The keys are read once; a table already in page order (as the run writes most) is kept.
    auto sorted = [&](const auto& keys) {
        auto less = [&](std::size_t a, std::size_t b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        };
        if (!std::is_sorted(order.begin(), order.end(), less))
            std::stable_sort(order.begin(), order.end(), less);
        return order;
    };
    if (kind == CellKind::Text) {
        // Texts sort by their bytes.
        std::vector<std::string_view> keys(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            keys[r] = rows.Text(r, c);
        return sorted(keys);
    }
    // Counted texts and goal rates sort by the number they show.
    std::vector<double> keys(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (kind == CellKind::Real)
            keys[r] = rows.Real(r, c);
        else if (kind == CellKind::CountedText || kind == CellKind::Goal)
            keys[r] = std::strtod(std::string(rows.Text(r, c)).c_str(), nullptr);
        else
            keys[r] = static_cast<double>(rows.Number(r, c));
    }
    return sorted(keys);
}

// The site's address: "http://www." and the domain, whose own "www." is not doubled.
std::string SiteUrl(const std::string& domain) {
    const bool www =
        domain.size() >= 4 && (domain.compare(0, 4, "www.") == 0 || domain.compare(0, 4, "WWW.") == 0);
    return "http://" + std::string(www ? "" : "www.") + domain;
}

bool IsEngineRank(const ResultColumn& c) { return c.kind == CellKind::Integer && c.width == 2; }

// The rate of a goal kept as a count: denominator x rate / 100, a fraction above one half up.
std::string GoalCount(const ResultCell& cell) {
    const double exact = static_cast<double>(cell.count) * std::strtod(cell.text.c_str(), nullptr) / 100.0;
    double whole = std::floor(exact);
    if (exact - whole > 0.5) whole += 1.0;
    return std::to_string(static_cast<unsigned long>(whole < 0 ? 0 : whole));
}

} // namespace

// The pages-per-visit distribution of every row, read once per store.
class RowDistributions {
  public:
    using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>; // (pages, visitors)
    const Pairs* Find(const std::filesystem::path& store, const std::string& key) {
        if (store != loaded_) Load(store);
        const auto it = byKey_.find(key);
        return it == byKey_.end() ? nullptr : &it->second;
    }

  private:
    void Load(const std::filesystem::path& store) {
        loaded_ = store;
        byKey_.clear();
        DBInterface db;
        if (db.openDatabase(store) < 0) return;
        FieldList fields;
        if (db.getFieldsFromTable(store, kDistributionTable, fields) == 0 && fields.size() >= 4) {
            DBResultSet set(fields);
            if (db.select(store, kDistributionTable, set.getRecordSize(), set) == 0)
                for (bool more = set.moveFirst(); more; more = set.moveNext())
                    byKey_[set.getText(1)].emplace_back(set.getLong(2), set.getLong(3));
        }
        db.closeDatabase(store);
    }
    std::filesystem::path loaded_;
    std::map<std::string, Pairs> byKey_;
};

bool UsesGroupedLayout(const GlobalReportsDefinition& d) {
    return HasSubGroup(d) && (d.subTop_display > 0 || d.subTop_display == -1);
}

bool HtmlCell::IsNumber() const {
    if (kind != Kind::Text && kind != Kind::Markup) return false;
    return text.find_first_not_of("0123456789.") == std::string::npos;
}

HtmlReportPages::HtmlReportPages(const HtmlExportContext& context)
    : context_(context), distributions_(std::make_unique<RowDistributions>()) {}
HtmlReportPages::~HtmlReportPages() = default;

std::filesystem::path HtmlReportPages::ReportStore(const GlobalReportsDefinition& d) const {
    return d.ID == kCustomReport ? context_.customReportStore : storePath_;
}

HtmlPageHead HtmlReportPages::Head() const {
    HtmlPageHead head;
    head.heading = pageHeading_;
    head.siteDomain = context_.siteDomain;
    head.dateFrom = dateFrom_;
    head.dateTo = dateTo_;
    head.arabicCharset = context_.arabic && context_.projectArabic;
    return head;
}

bool HtmlReportPages::Write(const std::filesystem::path& page, const HtmlTable& table, bool newPage,
                            bool closePage) {
    if (!WriteHtmlTable(page, Head(), table, newPage, closePage, HtmlTextMode{context_.arabic}))
        throw HtmlExportError("The page " + page.string() + " cannot be written.");
    return true;
}

std::string HtmlReportPages::RowChart(std::int32_t reportId, std::int32_t rowKey, std::size_t rowIndex,
                                      const std::string& table) {
    char key[48];
    std::snprintf(key, sizeof key, "r%3.3ld-%7.7lu-%2.2d", static_cast<long>(reportId),
                  static_cast<unsigned long>(static_cast<std::uint32_t>(rowKey)), 0);
    const RowDistributions::Pairs* pairs = distributions_->Find(storePath_, key);
    if (!pairs || pairs->empty()) return {};
    ValueStats stats;
    long visitors = 0, pages = 0;
    for (const auto& [p, v] : *pairs) {
        for (std::int32_t k = 0; k < v; ++k)
            stats.AddValue(p);
        visitors += v;
        pages += static_cast<long>(p) * v;
    }
    stats.ComputeAverage(stats.count);
    stats.BuildRanges();
    const auto& labels = stats.GetRangeLabels();
    if (labels.empty()) return {};

    const std::filesystem::path folder = outputFolder_ / kImagesFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder))
        throw HtmlExportError("error creating dir " + folder.string());
    const std::string name = table + "_im" + std::to_string(rowIndex) + ".gif";
    ChartGif chart;
    chart.title = "Nb of Users vs Nb of Pages Visited Per Session\n";
    char subtitle[96];
    std::snprintf(subtitle, sizeof subtitle, "with %ld pages for %ld different visitors", pages, visitors);
    chart.subtitle = subtitle;
    chart.labels = labels;
    chart.width = 500;
    chart.height = 400;
    chart.stacking = kStackBeside;
    chart.chartType = kChart3DBar;
    chart.series = {stats.GetRangeCounts()};
    chart.xTitle = "Nb of Pages/Visitor";
    try {
        WriteChartGif(chart, folder / name);
    } catch (const ChartError& e) {
        throw HtmlExportError(std::string(e.what()) + ": " + (folder / name).string());
    }
    ++chartsWritten_;
    return std::string(kImagesFolder) + "/" + name;
}

namespace {

// The header of a column, or nullopt when the column shows none.
std::optional<std::string> HeaderOf(const ResultColumn& c, const HtmlExportContext& ctx) {
    using namespace fieldcode;
    if (c.kind == CellKind::Hidden) return std::nullopt;
    if (c.code >= kEngine1 && c.code <= kEngine4 && !c.fieldName.empty())
        return c.fieldName.rfind("F_", 0) == 0 ? c.fieldName.substr(2) : c.fieldName;
    if (c.percentHoriz) return std::string("%%");
    std::string caption = c.caption == "NULL" ? c.fieldName : c.caption;
    if (c.code != kNoReportField && (c.code & kMoneyBit) && (c.code & kGoalFieldBit) && ctx.goals) {
        const ActionDef* goal = ctx.goals->Find(GoalIdOfCode(c.code));
        if (goal && goal->cost_type1 != 0) {
            if (ctx.moneyMode == 1) caption = "Net Revenue";
            if (ctx.moneyMode == 2) caption = "ROI";
            if (ctx.moneyMode == 3) caption = "Cost";
        }
    }
    return caption;
}

struct RowSums {
    std::map<std::size_t, double> byColumn; // column index -> sum of the shown rows
};

} // namespace

namespace {

// One cell of a data row; nullopt when the column shows no cell.
struct CellBuilder {
    const HtmlExportContext& ctx;
    const GlobalReportsDefinition& d;
    bool grouped;

    std::optional<HtmlCell> Build(const ResultColumn& c, const ResultCell& cell, const std::string& rowKey,
                                  std::int64_t visitors, const std::string& chartPath) const {
        using namespace fieldcode;
        switch (c.kind) {
        case CellKind::Missing:
            return HtmlCell::Plain("");
        case CellKind::Percent:
        case CellKind::Hidden:
            return std::nullopt;
        case CellKind::DateTime: {
            std::tm t{};
            SecondsToDate(static_cast<std::int32_t>(cell.number), t);
            char text[64];
            std::snprintf(text, sizeof text, "%4.4d/%2.2d/%2.2d&nbsp;%2.2d:%2.2d:%2.2d", t.tm_year + 1900,
                          t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
            return HtmlCell::Html(text);
        }
        case CellKind::Integer:
            if (IsEngineRank(c)) {
                if (grouped) return std::nullopt;
                if (cell.number == -1 || cell.number == 0) return HtmlCell::Plain("   ?");
                if (cell.number == -2) return HtmlCell::Plain(" N/A ");
                return HtmlCell::Plain(std::to_string(cell.number));
            }
            return HtmlCell::Plain(std::to_string(static_cast<std::uint32_t>(cell.number)));
        case CellKind::ClickPathRef:
            return HtmlCell::Plain(std::to_string(static_cast<std::uint32_t>(cell.number)));
        case CellKind::Real: {
            const std::string text = Format("%.2f", cell.real);
            if (c.code == kAvgPagesPerVisit && !chartPath.empty()) return HtmlCell::Chart(text, chartPath);
            return HtmlCell::Plain(text);
        }
        case CellKind::Code:
            if (c.code == kUserIdType) {
                const auto v = cell.number;
                return HtmlCell::Plain(v == 0   ? "Cookie"
                                       : v == 1 ? "Auth. User"
                                       : v == 2 ? "Sess Cookie"
                                                : "IP");
            }
            if (c.code == kVisitorTypeCode)
                return HtmlCell::Plain(cell.number == 0 ? "Person" : cell.number == 1 ? "Spider" : "Robot?");
            return HtmlCell::Plain(std::to_string(cell.number));
        case CellKind::Goal:
            return GoalCell(c, cell, rowKey, visitors);
        case CellKind::Text:
        case CellKind::CountedText:
            break;
        }
        std::string text = cell.text;
        // The status report's items carry their status after them.
        if (c.fieldName == "F_PAGES_AND_ERRORS" || (!grouped && c.code == kPagesAndErrors)) {
            if (text.size() >= 4) text.resize(text.size() - 3);
            return HtmlCell::Plain(text);
        }
        if (c.code == kPages || c.code == kEntryPages) {
            if (ctx.aliasMode && ctx.aliases)
                if (const std::u16string* alias = FindPageAlias(*ctx.aliases, text))
                    return HtmlCell::PageAlias(*alias);
            return HtmlCell::SiteLink(text, SiteUrl(ctx.siteDomain) + text);
        }
        if (c.code == kAvgPagesPerVisit && !chartPath.empty()) return HtmlCell::Chart(text, chartPath);
        return HtmlCell::Plain(text);
    }

    HtmlCell GoalCell(const ResultColumn& c, const ResultCell& cell, const std::string& rowKey,
                      std::int64_t visitors) const {
        const ActionDef* goal = ctx.goals ? ctx.goals->Find(GoalIdOfCode(c.code)) : nullptr;
        if ((c.code & kMoneyBit) && ctx.moneyMode >= 1) {
            if (!goal || goal->cost_type1 == 0) return HtmlCell::Plain(cell.text);
            double cost = cell.cost;
            const double revenue = cell.revenue;
            if (const auto prices = ctx.userRecording.find(d.ID); prices != ctx.userRecording.end())
                if (const auto price = prices->second.find(rowKey); price != prices->second.end())
                    cost = price->second * static_cast<double>(goal->cost_type1 == 2 ? cell.count : visitors);
            if (ctx.moneyMode == 1) {
                const double net = revenue - cost;
                return HtmlCell::Plain(net < 0 ? Format("(%.2f)", cost - revenue) : Format("%.2f", net));
            }
            // The cost is a float of the cell: compared as one, a stored 0.001 is no cost.
            if (ctx.moneyMode == 2)
                return HtmlCell::Plain(static_cast<float>(cost) > 0.001f ? Format("%.2f", revenue / cost)
                                                                         : "  ?   ");
            return HtmlCell::Plain(Format("%.2f", cost));
        }
        if (goal && !goal->b_percent) return HtmlCell::Plain(GoalCount(cell));
        return HtmlCell::Plain(cell.text);
    }
};

// A report's reader with all its rows; nullopt when the table is missing, unreadable or empty.
struct ReportData {
    ResultReader reader;
    ResultRows rows;
};
std::optional<ReportData> ReadReportData(const std::filesystem::path& store,
                                         const GlobalReportsDefinition& d) {
    auto reader = ResultReader::Open(store, d.ID, &d);
    if (!reader || reader->RowCount() == 0) return std::nullopt;
    auto rows = reader->ReadAllRows();
    if (!rows || rows->empty()) return std::nullopt;
    return ReportData{std::move(*reader), std::move(*rows)};
}

// The row's key text (its first text cell).
std::string RowKeyText(const ResultRows& rows, const std::vector<ResultColumn>& columns, std::size_t r) {
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].kind == CellKind::Text) return std::string(rows.Text(r, c));
    return {};
}

} // namespace

std::string HtmlReportPages::RowChartOf(const GlobalReportsDefinition& d, const ResultReader& reader,
                                        const ResultRows& rows, std::size_t r, std::size_t index,
                                        bool noRowCharts) {
    if (noRowCharts || !reader.ColumnOf(fieldcode::kAvgPagesPerVisit)) return {};
    return RowChart(d.ID, rows.Key(r), index, TableName(d.ID));
}

std::optional<HtmlTable> HtmlReportPages::BuildFlatTable(const GlobalReportsDefinition& d, bool noRowCharts) {
    using namespace fieldcode;
    const std::filesystem::path store = ReportStore(d);
    auto data = ReadReportData(store, d);
    if (!data) return std::nullopt;
    ResultReader* reader = &data->reader;
    const ResultRows* all = &data->rows;
    const auto& columns = reader->Columns();
    const std::string table = TableName(d.ID);

    HtmlTable t;
    t.definition = &d;
    for (const auto& c : columns)
        if (auto h = HeaderOf(c, context_)) t.headers.push_back(*h);

    const CellBuilder cells{context_, d, false};
    std::map<std::size_t, double> sums; // column -> sum of the rows shown
    const std::vector<std::size_t> order = PageOrder(*all, *reader, d);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (d.top_display >= 0 && static_cast<long>(t.rows.size()) >= d.top_display) {
            t.hasOthers = true;
            break;
        }
        const std::size_t r = order[i];
        const std::string rowKey = RowKeyText(*all, columns, r);
        const auto visitorColumn = reader->ColumnOf(kPagesAccessed);
        const std::int64_t visitors = visitorColumn ? all->Number(r, *visitorColumn) : 0;
        const std::string chart = RowChartOf(d, *reader, *all, r, i, noRowCharts);
        ReportRow row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ResultCell cell = all->Cell(r, c);
            if (auto html = cells.Build(columns[c], cell, rowKey, visitors, chart)) {
                row.AddCell(std::move(*html));
                if (columns[c].kind == CellKind::Integer && !IsEngineRank(columns[c]))
                    sums[c] += static_cast<double>(static_cast<std::uint32_t>(cell.number));
                if (columns[c].kind == CellKind::Real) sums[c] += cell.real;
            }
        }
        t.rows.push_back(std::move(row));
    }
    if (d.top_display >= 0 && static_cast<long>(t.rows.size()) >= d.top_display) t.hasOthers = true;

    if (t.hasOthers && d.ID != kSessionsReport) {
        std::map<std::size_t, double> totals;
        if (auto stored = reader->Totals())
            for (const ResultTotal& total : *stored)
                totals[total.column] = total.value;
        std::optional<double> average;
        {
            DBInterface db;
            if (db.openDatabase(store) >= 0) {
                if (auto avg = ReadTableTotals(db, store, table + "_table_avg");
                    avg && avg->texts.size() >= 2) {
                    const double users = std::atof(avg->texts[1].c_str());
                    if (users != 0) average = std::atof(avg->texts[0].c_str()) / users;
                }
                db.closeDatabase(store);
            }
        }
        ReportRow others;
        bool first = true;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ResultColumn& col = columns[c];
            if (col.kind == CellKind::Percent || col.kind == CellKind::Hidden ||
                col.kind == CellKind::DateTime)
                continue;
            const double remainder = totals.count(c) ? totals[c] - sums[c] : 0.0;
            if (col.code == kAvgPagesPerVisit)
                others.AddCell(HtmlCell::Plain(average ? Format("%.2f", *average) : "-"));
            else if (IsEngineRank(col))
                others.AddCell(HtmlCell::Plain(" - "));
            else if (col.kind == CellKind::Integer || col.kind == CellKind::ClickPathRef)
                others.AddCell(
                    HtmlCell::Plain(std::to_string(static_cast<std::uint32_t>(std::llround(remainder)))));
            else if (col.kind == CellKind::Real)
                others.AddCell(HtmlCell::Plain(Format("%.2f", remainder)));
            else
                others.AddCell(HtmlCell::Plain(first ? "Others" : "-"));
            first = false;
        }
        t.rows.push_back(std::move(others));
    }
    if (d.ID == kSessionsReport) t.hasOthers = false;
    if (d.ID != kSessionsReport) AddPercentagesAndTotal(t.rows, t.headers);
    t.rowBound = reader->RowCount();
    return t;
}

std::optional<HtmlTable> HtmlReportPages::BuildGroupedTable(const GlobalReportsDefinition& d,
                                                            bool noRowCharts) {
    using namespace fieldcode;
    auto data = ReadReportData(ReportStore(d), d);
    if (!data) return std::nullopt;
    const ResultReader* reader = &data->reader;
    const ResultRows* all = &data->rows;
    const auto& columns = reader->Columns();

    HtmlTable t;
    t.definition = &d;
    t.grouped = true;
    t.subTopLimit = d.subTop_display;
    for (const auto& c : columns) {
        if (c.code == kOwnerPrimaryKey || c.percentVert || IsEngineRank(c)) continue;
        if (auto h = HeaderOf(c, context_)) t.headers.push_back(*h);
    }
    const CellBuilder cells{context_, d, true};
    const std::vector<std::size_t> order = PageOrder(*all, *reader, d);
    const auto ownerColumn = reader->ColumnOf(kOwnerPrimaryKey);
    auto ownerOf = [&](std::size_t r) -> std::int64_t {
        return ownerColumn ? all->Number(r, *ownerColumn) : 0;
    };
    // The top-level rows shown, then the detail rows of those: the shown ones with their pictures,
    // the ones past the limit only for the Others line (the layout shows one cell of a top row).
    std::set<std::int64_t> shownKeys;
    for (std::size_t r : order)
        if (ownerOf(r) == 0 && (d.top_display < 0 || static_cast<long>(shownKeys.size()) < d.top_display))
            shownKeys.insert(all->Key(r));
    std::map<std::int64_t, long> details;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t r = order[i];
        const std::int64_t owner = ownerOf(r);
        if (!shownKeys.count(owner == 0 ? all->Key(r) : owner)) continue;
        const bool shownDetail = owner != 0 && (d.subTop_display < 0 || details[owner]++ < d.subTop_display);
        const std::string rowKey = RowKeyText(*all, columns, r);
        const std::string chart =
            shownDetail ? RowChartOf(d, *reader, *all, r, i, noRowCharts) : std::string();
        ReportRow row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].code == kOwnerPrimaryKey) continue;
            if (auto html = cells.Build(columns[c], all->Cell(r, c), rowKey, 0, chart))
                row.AddCell(std::move(*html));
        }
        if (owner == 0) {
            t.rows.push_back(std::move(row));
            t.keys.push_back(all->Key(r));
        } else {
            t.groups.emplace(static_cast<std::int32_t>(owner), std::move(row));
        }
    }
    AddPercentagesAndTotal(t.rows, t.headers);
    t.rowBound = t.rows.size();
    return t;
}

bool HtmlReportPages::WriteReportPage(const std::filesystem::path& page, const GlobalReportsDefinition& d,
                                      bool newPage, bool closePage, bool noRowCharts) {
    if (page.empty()) return false;
    auto table = BuildFlatTable(d, noRowCharts);
    return table && Write(page, *table, newPage, closePage);
}

bool HtmlReportPages::WriteGroupedReportPage(const std::filesystem::path& page,
                                             const GlobalReportsDefinition& d, bool newPage, bool closePage,
                                             bool noRowCharts) {
    if (page.empty()) return false;
    auto table = BuildGroupedTable(d, noRowCharts);
    return table && Write(page, *table, newPage, closePage);
}

void AddPercentagesAndTotal(std::vector<ReportRow>& rows, const std::vector<std::string>& headers) {
    const bool anyShare = std::find(headers.begin(), headers.end(), "%") != headers.end();
    const bool anyRowShare = std::find(headers.begin(), headers.end(), "%%") != headers.end();
    if ((!anyShare && !anyRowShare) || rows.empty()) return;
    auto header = [&](std::size_t h) -> std::string_view {
        return h < headers.size() ? std::string_view(headers[h]) : std::string_view();
    };
    auto value = [](const HtmlCell& c) { return c.IsNumber() ? std::strtod(c.text.c_str(), nullptr) : 0.0; };
    // The header each original cell stands under: cell j of a row before the insertion.
    std::vector<std::size_t> headerOf;
    for (std::size_t h = 0; h < headers.size(); ++h)
        if (headers[h] != "%" && headers[h] != "%%") headerOf.push_back(h);

    std::vector<double> columnSums(rows.front().cells.size(), 0.0);
    std::vector<double> rowTotals(rows.size(), 0.0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& cells = rows[r].cells;
        if (!cells.empty() && cells[0].kind == HtmlCell::Kind::Text && cells[0].text == "Total") continue;
        for (std::size_t j = 1; j < columnSums.size() && j < cells.size(); ++j) {
            const double v = value(cells[j]);
            columnSums[j] += v;
            if (j < headerOf.size() && header(headerOf[j] + 1) == "%%") rowTotals[r] += v;
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<HtmlCell> out;
        const auto& cells = rows[r].cells;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            out.push_back(cells[j]);
            if (j == 0 || j >= headerOf.size()) continue;
            const std::string_view next = header(headerOf[j] + 1);
            const double v = value(cells[j]);
            if (next == "%") {
                const double sum = j < columnSums.size() ? columnSums[j] : 0.0;
                out.push_back(HtmlCell::Plain(Format("%2.2f", sum == 0 ? 0.0 : v * 100.0 / sum)));
            } else if (next == "%%") {
                const double total = rowTotals[r];
                out.push_back(HtmlCell::Html(
                    "&nbsp;" + Format("%2.2f", total == 0 ? 0.0 : v * 100.0 / total) + "&nbsp;"));
            }
        }
        rows[r].cells = std::move(out);
    }
}

} // namespace quarn
