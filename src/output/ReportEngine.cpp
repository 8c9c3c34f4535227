#include "output/ReportEngine.h"

#include <new>
#include <system_error>

#include "config/GlobalReportsDefinition.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "reports/ClickPathRefs.h"
#include "scan/ScanProgress.h"
#include "store/ReportFieldCode.h"
#include "visitors/CookieManager.h"

namespace quarn {

namespace {

// The column codes of a task: its list up to the closing -1, or the definition's columns when
// the task carries none.
std::vector<std::int32_t> TaskCodes(const ReportTask& task, const GlobalReportsDefinition& definition) {
    std::vector<std::int32_t> codes;
    for (std::int32_t code : task.fieldCodes) {
        if (code == kNoReportField) break;
        codes.push_back(code);
    }
    if (codes.empty())
        for (const FieldReportsDefinition& c : definition.columns)
            if (c.fieldCode != kNoReportField) codes.push_back(c.fieldCode);
    return codes;
}

} // namespace

ReportEngine::ReportEngine(ReportEngineDocument& document, std::string_view, std::filesystem::path storePath)
    : doc_(document), storePath_(std::move(storePath)) {
    if (storePath_.has_parent_path()) clPathRefsPath_ = ClickPathRefsFile(storePath_);
}

ReportEngine::ReportEngine(std::unique_ptr<ReportEngineDocument> document, std::string_view caption,
                           std::filesystem::path storePath)
    : ReportEngine(*document, caption, std::move(storePath)) {
    ownedDoc_ = std::move(document);
}

ReportEngine::~ReportEngine() = default;

std::unique_ptr<ReferrerReportEngine> MakeReportEngine(std::unique_ptr<ReportEngineDocument> document,
                                                       std::string_view caption, const std::filesystem::path& storePath) {
    return std::make_unique<ReportEngine>(std::move(document), caption, storePath);
}

CookieManager* ReportEngine::Cookies() {
    if (!cookieManager_) cookieManager_ = doc_.Cookies();
    return cookieManager_;
}

void ReportEngine::GenerateReports(JobHost* progress) {
    progress_ = progress;
    sessionBase_ = doc_.SessionNumberBase(clickPathStorePath_);
    std::error_code ec;
    if (!std::filesystem::exists(storePath_, ec) && store_.createDatabase(storePath_) != 0)
        throw QuarnError("The report store " + storePath_.string() + " cannot be created.");
    if (store_.openDatabase(storePath_) < 0)
        throw QuarnError("The report store " + storePath_.string() + " cannot be opened.");
    struct CloseOnExit {
        DBInterface& store;
        const std::filesystem::path& path;
        ~CloseOnExit() { store.closeDatabase(path); }
    } close{store_, storePath_};
    for (std::size_t i = 0; i < tasks_.size(); ++i) RunTask(tasks_[i], i);
}

void ReportEngine::RunTask(const ReportTask& task, std::size_t) {
    const GlobalReportsDefinition* definition = doc_.ReportDefinition(task.reportId);
    if (!definition || definition->IsOff()) return;
    if (progress_) progress_->SetProgressText("Generating Report:" + task.shortTitle);
    const std::vector<std::int32_t> codes = TaskCodes(task, *definition);
    rowFilter_ = task.rowFilter;
    fieldCodes_ = &codes;
    hasAvgPagesColumn_ = false;
    hasActionColumns_ = false;
    struct ResetOnExit {
        ReportEngine& e;
        ~ResetOnExit() {
            e.rowFilter_ = nullptr;
            e.fieldCodes_ = nullptr;
            e.hasAvgPagesColumn_ = false;
            e.wordSetMode_ = false;
        }
    } reset{*this};
    std::string failure;
    try {
        switch (task.kind) {
        case kReportKindEngines:
            doReport0(searchEngines_, searchEngineCount_, task.reportId);
            break;
        case kReportKindKeyRowsPages:
        case kReportKindKeyRows:
            for (std::int32_t code : codes) {
                if (code == kCodeAvgPages) hasAvgPagesColumn_ = true;
                if (IsGoalFieldCode(code)) hasActionColumns_ = true;
            }
            if (task.source1) doReport1(task.source1, task.reportId);
            break;
        default:
            break; // kinds without a builder write nothing
        }
        return;
    } catch (const std::bad_alloc&) {
        failure = "not enough memory";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const std::string title = task.shortTitle.empty() ? "report " + std::to_string(task.reportId) : task.shortTitle;
    ShowMessage("The report \"" + title + "\" could not be generated: " + failure, MsgIcon::Exclamation);
}

std::vector<std::int32_t> ReportEngine::GoalColumnIds(const GlobalReportsDefinition& definition) {
    std::vector<std::int32_t> ids;
    for (const FieldReportsDefinition& c : definition.columns)
        if (IsGoalFieldCode(c.fieldCode)) ids.push_back(GoalIdOfCode(c.fieldCode));
    return ids;
}

ResultTable ReportEngine::LayoutReportTable(std::int32_t reportId, int rangeFirst, int rangeLast,
                                            const std::vector<std::string>& names) const {
    const std::vector<std::int32_t> none;
    return LayoutReportTable(reportId, fieldCodes_ ? *fieldCodes_ : none, rangeFirst, rangeLast, names);
}

ResultTable ReportEngine::LayoutReportTable(std::int32_t reportId, const std::vector<std::int32_t>& codes,
                                            int rangeFirst, int rangeLast, const std::vector<std::string>& names) const {
    ResultTable t;
    t.name = "r_" + std::to_string(reportId);
    t.fields.push_back(PrimaryKeyField());
    t.recordSize = 4;
    std::uint8_t type = FT_NUMERIC;
    int width = 4;
    std::size_t nextName = 0;
    for (std::size_t i = 0; i < codes.size() && codes[i] != kNoReportField; ++i) {
        const int code = codes[i];
        std::string name, word;
        std::int32_t catalogueWidth = 0;
        const int index = static_cast<int>(i);
        if (rangeFirst >= 0 && index >= rangeFirst && index <= rangeLast) {
            name = nextName < names.size() ? names[nextName] : "F_COLUMN_" + std::to_string(i);
            ++nextName;
            word = "numeric";
        } else {
            GetFieldSqlType(code, name, word, catalogueWidth, doc_.WideText());
        }
        if (word == "numeric") {
            type = FT_NUMERIC;
            width = 4;
        } else if (word == "numericShort") {
            type = FT_NUMERIC_SHORT;
            width = 2;
        } else if (word == "double") {
            type = FT_DOUBLE;
            width = 8;
        } else if (word.compare(0, 7, "varchar") == 0 && catalogueWidth > 0) {
            type = FT_TEXT;
            width = catalogueWidth;
            if (i == 0) t.keyWidth = width;
        } // an unknown type word keeps the type and width of the field before it
        ResultTable::Column col;
        col.code = code;
        col.field = static_cast<int>(t.fields.size());
        col.offset = t.recordSize;
        col.width = width;
        col.type = type;
        t.recordSize += width;
        t.fields.emplace_back(type, width, name);
        if (IsGoalFieldCode(code)) t.goalIds.push_back(GoalIdOfCode(code));
        t.columns.push_back(col);
    }
    return t;
}

int ReportEngine::CreateReportTable(std::int32_t reportId, ResultTable& out, int rangeFirst, int rangeLast,
                                    const std::vector<std::string>& names) {
    out = LayoutReportTable(reportId, rangeFirst, rangeLast, names);
    if (StoreHasTable(store_, storePath_, out.name)) {
        if (store_.selectDatabase(storePath_) != 0 || store_.dropTable(out.name) != 0) return -1;
    }
    if (store_.createTable(storePath_, out.name, out.fields) != 0) return -1;
    return out.keyWidth;
}

bool ReportEngine::WriteTablesTotal(std::string_view table, const std::vector<TableTotal>& totals) {
    return WriteTableTotals(store_, storePath_, table, totals);
}

void ReportEngine::DropTable(const std::string& name) {
    if (StoreHasTable(store_, storePath_, name) && store_.selectDatabase(storePath_) == 0) store_.dropTable(name);
}

} // namespace quarn
