#include "app/ColumnManager.h"

#include <algorithm>
#include <initializer_list>

#include "app/CDaoViewDoc.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

// The column kinds the offered columns use.
enum : int {
    kNbPagesAccessed = 0,
    kSearchEngine = 1,
    kPages = 2,
    kWordSet = 3,
    kExternalReferers = 4,
    kRefererType = 6,
    kFiles = 10,
    kAvgPagesPerVisitor = 32,
    kPhrase = 66,
    kSpiderName = 77,
    kKb = 78,
    kNbHits = 79,
    kVisitorType = 80,
    kNbVisits = 81,
    kHour = 82,
    kAvgTimePerVisitor = 83,
    kAvgTimeReferredVisitor = 84,
    kCountry = 85,
    kBrowser = 86,
    kDay = 89,
    kReturningVisitor = 100,
    kNbFiles = 109,
    kPaidSearch = 114,
    kDayOfWeek = 115,
    kAvgTimeSession = 116,
    kPercentExitPage = 130,
    kPercentAcceptCookies = 135,
    kKeywordsPrice = 136,
};

constexpr char kPercentCaption[] = "%";

bool OneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Goal types whose column any report of a fitting key may show.
bool IsColumnGoalType(int type) { return OneOf(type, {1, 3, 6, 8, 9, 10, 11, 12, 13, 15, 17, 18, 19, 50}); }
constexpr int kSearchEngineGoalType = 14;

bool HasPercentColumn(const std::list<FieldReportsDefinition>& columns) {
    return std::any_of(columns.begin(), columns.end(), [](const FieldReportsDefinition& c) {
        return c.fieldCode == kNoReportField || c.caption == kPercentCaption;
    });
}

FieldReportsDefinition PercentColumn() {
    return FieldReportsDefinition(kNoReportField, kPercentCaption, true);
}

} // namespace

std::optional<ColumnManager> ColumnManager::Make(const ReportDefinitionMap& definitions,
                                                 std::int32_t reportId, const std::vector<ActionDef>& goals) {
    ColumnManager manager(reportId, goals);
    if (!manager.Load(definitions)) return std::nullopt;
    return manager;
}

std::optional<ColumnManager> ColumnManager::ForCurrentReport(const CDaoViewDoc& document) {
    return Make(document.project.reportDefinitions, document.currentReportId, document.run.goals.goals);
}

bool ColumnManager::ResetColumns(const ReportDefinitionMap& definitions) { return Load(definitions); }

bool ColumnManager::ResetColumns(const CDaoViewDoc& document) {
    reportId_ = document.currentReportId;
    return Load(document.project.reportDefinitions);
}

bool ColumnManager::Load(const ReportDefinitionMap& definitions) {
    const auto it = definitions.find(reportId_);
    if (it == definitions.end()) return false;
    definition_ = it->second;
    currentColumns_.assign(definition_.columns.begin(), definition_.columns.end());
    availableColumns_.clear();
    if (!currentColumns_.empty()) AddComputedColumns(currentColumns_.front().fieldCode);
    return true;
}

void ColumnManager::AddComputedColumns(int key) {
    const std::int32_t report = definition_.ID;
    const bool referrerForm = !definition_.text_col17.empty() && definition_.text_col17 != "NULL";
    if (referrerForm) {
        if (key == kPages || key == kPhrase) {
            Add(kNbPagesAccessed, "Nb Pages");
            Add(kPaidSearch, "% vis. paid search (ppc)");
        } else if (key == kSearchEngine) {
            Add(kNbPagesAccessed, "Nb Pages");
            if (report == 26) Add(kPaidSearch, "% vis. paid search (ppc)");
        } else if (key == kFiles) {
            Add(kNbVisits, "Nb Visitors");
            Add(kKb, "Kb");
            Add(kNbFiles, "Number of Times");
        }
        if (report == 31) Add(kPaidSearch, "% vis. paid search (ppc)");
    }
    if (report == 6) Add(kPercentExitPage, "% who exit on current page");
    if (referrerForm) Add(kNbPagesAccessed, "Nb Hits");
    if (report == 39) Add(kKeywordsPrice, "Referrer $/click");
    if (!referrerForm) {
        switch (key) {
        case kSearchEngine:
            Add(kNbPagesAccessed, "Nb Pages");
            Add(kReturningVisitor, "% returning visitors");
            break;
        case kPages:
            if (definition_.RefererSection) {
                Add(kNbPagesAccessed, report == 16 ? "Number of Times" : "Nb Pages");
                if (report == 16) Add(kAvgTimeSession, "Avg Time, sess (min)");
                Add(kAvgPagesPerVisitor, "Avg nb pages per visitor");
                Add(kNbVisits, "Nb Visitors");
                Add(kReturningVisitor, "% returning visitors");
                if (report == 16) Add(kPaidSearch, "% vis. paid search (ppc)");
            } else {
                Add(kNbPagesAccessed, "Number of Times");
                Add(kAvgTimePerVisitor, "Avg time per visitor (min)");
                Add(kAvgTimeReferredVisitor, "Avg time per referred visitor");
                Add(kReturningVisitor, "% returning visitors");
                Add(kNbVisits, "Nb Visitors");
            }
            break;
        case kWordSet:
        case kExternalReferers:
        case kPhrase: {
            const bool words = key == kWordSet || key == kPhrase;
            Add(kNbPagesAccessed, OneOf(report, {18, 19, 21}) ? "Nb Hits" : "Nb Pages");
            if (report != 40) Add(kAvgPagesPerVisitor, "Avg nb pages per visitor");
            Add(kNbVisits, "Nb Visitors");
            if (key == kExternalReferers) Add(kReturningVisitor, "% returning visitors");
            if (words && report != 40) Add(kPaidSearch, "% vis. paid search (ppc)");
            if (report != 40) Add(kAvgTimeSession, "Avg Time, sess (min)");
            if (key == kPhrase) {
                Add(kReturningVisitor, "% returning visitors");
                Add(kPercentAcceptCookies, "% vis. with cookie enable");
            }
            if (words) Add(kKeywordsPrice, "Keywords $/click");
            break;
        }
        case kRefererType:
            Add(kReturningVisitor, "% returning visitors");
            break;
        case kFiles:
            Add(kNbHits, "Nb Hits");
            Add(kNbPagesAccessed, "Number of Times");
            Add(kKb, "Kb");
            Add(kNbVisits, "Nb Visitors");
            Add(kReturningVisitor, "% returning visitors");
            break;
        case kSpiderName:
            Add(kNbHits, "Nb Hits");
            Add(kKb, "Kb");
            Add(kNbVisits, "Nb Visits");
            break;
        case kVisitorType:
        case kHour:
        case kCountry:
        case kDay:
        case kDayOfWeek:
            Add(kNbHits, "Nb Hits");
            Add(kKb, "Kb");
            Add(kNbPagesAccessed, "Nb Pages");
            Add(kNbVisits, "Nb Visitors");
            if (key == kCountry || key == kDay) Add(kAvgTimeSession, "Avg Time, sess (min)");
            Add(kReturningVisitor, "% returning visitors");
            break;
        case kBrowser:
            Add(kNbHits, "Nb Hits");
            break;
        default:
            break;
        }
    }
    AddGoalColumns(key, referrerForm);
    if (!HasPercentColumn(availableColumns_)) availableColumns_.push_back(PercentColumn());
}

void ColumnManager::AddGoalColumns(int key, bool referrerForm) {
    const std::int32_t report = definition_.ID;
    const bool wordKey = key == kWordSet || key == kPhrase;
    for (const ActionDef& goal : *goals_) {
        const std::int32_t scope = goal.date1;
        const int type = goal.evaluator ? goal.evaluator->Type() : -1;
        const std::string& caption = goal.shortDescription;
        if (scope != -1 && !OneOf(report, {16, 18, 19, 21, 39}) &&
            !(scope == 1 && OneOf(report, {4, 6, 7, 8, 15, 23})))
            continue;
        if (referrerForm) {
            if (IsColumnGoalType(type) ||
                (type == kSearchEngineGoalType && (wordKey || report == 16 || report == 28)))
                availableColumns_.emplace_back(kGoalColumnBase + goal.id, caption);
        } else if (OneOf(key, {0, 1, 2, 3, 4, 6, 10, 66, 82, 85, 86, 89, 115})) {
            const int code = (scope < 1 ? kGoalColumnBase : kCumulGoalColumnBase) + goal.id;
            if (IsColumnGoalType(type)) {
                if (!(scope > 0 && report != 21 && goal.cost_type2 == 2))
                    availableColumns_.emplace_back(code, caption);
            } else if (type == kSearchEngineGoalType && (wordKey || report == 16)) {
                availableColumns_.emplace_back(code, caption);
            }
        } else if (key == kSpiderName && (type == 1 || type == 10)) {
            availableColumns_.emplace_back(kGoalColumnBase + goal.id, caption);
        }
    }
}

std::list<FieldReportsDefinition>& ColumnManager::ComputeUnusedColumns() {
    missingColumns_.clear();
    for (const FieldReportsDefinition& offered : availableColumns_) {
        const bool present =
            std::any_of(currentColumns_.begin(), currentColumns_.end(),
                        [&](const FieldReportsDefinition& c) { return c.fieldCode == offered.fieldCode; });
        if (!present) missingColumns_.push_back(offered);
    }
    if (!HasPercentColumn(missingColumns_)) missingColumns_.push_back(PercentColumn());
    return missingColumns_;
}

} // namespace quarn
