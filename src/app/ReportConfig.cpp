#include "app/ReportConfig.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>

#include "app/CDaoViewDoc.h"
#include "app/DocumentUi.h"
#include "app/GlobalConfig.h"
#include "app/ProjectFiles.h"
#include "goals/GoalPersistence.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "platform/SettingsDatabase.h"
#include "store/DBInterface.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace fs = std::filesystem;

ReportConfigFlags& TheReportConfigFlags() {
    static ReportConfigFlags flags;
    return flags;
}

bool HasSubGroup(const GlobalReportsDefinition& d) { return !d.text_col17.empty() && d.text_col17 != "NULL"; }

bool IsPercentColumn(const FieldReportsDefinition& c) { return c.fieldCode == kPercentKind; }

bool IsGoalColumn(const FieldReportsDefinition& c) {
    return c.fieldCode != kPercentKind && (c.fieldCode & kGoalBit);
}

bool IsListedColumn(const FieldReportsDefinition& c) {
    return c.fieldCode != kTrailingHiddenKind && c.fieldCode != kHiddenKind;
}

std::string PlainCaption(std::string caption) {
    const std::size_t at = caption.find("\\n");
    if (at == std::string::npos) return caption;
    // The marker stands between two words: without it they would run together.
    const bool spaced =
        (at > 0 && caption[at - 1] == ' ') || (at + 2 < caption.size() && caption[at + 2] == ' ');
    caption.replace(at, 2, spaced ? "" : " ");
    return caption;
}

std::string ShownCaption(const FieldReportsDefinition& column) { return PlainCaption(column.caption); }

std::vector<std::string> ColumnListRows(const ColumnList& columns) {
    std::vector<std::string> rows;
    for (const auto& c : columns)
        if (IsListedColumn(c)) rows.push_back(std::to_string(rows.size() + 1) + "-" + ShownCaption(c));
    return rows;
}

bool CheckMinimumColumns(std::size_t count, bool subGroup) {
    const std::size_t limit = subGroup ? 4 : 2;
    if (count >= limit) return true;
    ShowMessage(std::string("You must leave at least ") + (subGroup ? "3" : "2") + " columns in this report");
    return false;
}

bool ColumnsChanged(const std::vector<FieldReportsDefinition>& original, const ColumnList& edited,
                    bool& layoutChanged) {
    auto stored = [](auto begin, auto end) {
        std::vector<int> kinds;
        for (auto it = begin; it != end; ++it)
            if (it->fieldCode != kPercentKind) kinds.push_back(it->fieldCode);
        return kinds;
    };
    layoutChanged = stored(original.begin(), original.end()) != stored(edited.begin(), edited.end());
    if (layoutChanged || original.size() != edited.size()) return true;
    return !std::equal(original.begin(), original.end(), edited.begin(),
                       [](const auto& a, const auto& b) { return a.fieldCode == b.fieldCode; });
}

void MoveTrailingHiddenLast(ColumnList& columns) {
    auto it = std::find_if(columns.begin(), columns.end(),
                           [](const auto& c) { return c.fieldCode == kTrailingHiddenKind; });
    if (it != columns.end()) columns.splice(columns.end(), columns, it);
}

namespace {

// The list entry of listed row `row`; end() when there is none.
ColumnList::iterator ListedAt(ColumnList& columns, int row) {
    if (row < 0) return columns.end();
    int n = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        if (IsListedColumn(*it) && n++ == row) return it;
    return columns.end();
}

bool Refuse(const char* text) {
    ShowMessage(text);
    return false;
}

} // namespace

bool InsertChosenColumn(ColumnList& columns, int row, FieldReportsDefinition n, const InsertContext& ctx) {
    if (IsPercentColumn(n)) {
        n.percentVert = true;
        n.percentHoriz = false;
    }
    if (IsGoalColumn(n) && std::count_if(columns.begin(), columns.end(), IsGoalColumn) >= kMaxGoalColumns)
        return Refuse("You cannot use more than 10 actions per report!");
    const auto t = ListedAt(columns, row);
    if (t == columns.end())
        return Refuse("Please, select in the list after which field you wish to insert your column!");
    const auto p = std::next(t);
    const bool hasP = p != columns.end();
    if (n.fieldCode == kSessionTimeKind && !TheReportConfigFlags().sessionTimeExplained) {
        ShowMessage("The average time per session is available only for the visitors whose browser supports "
                    "Javascript, provided that you implemented the script given in the section 'Knowing How "
                    "Much Time Your Visitors Spend on Your Site' in the help file.");
        TheReportConfigFlags().sessionTimeExplained = true;
    }
    const bool nPercent = IsPercentColumn(n);
    const bool pPercent = hasP && IsPercentColumn(*p);
    const int position = static_cast<int>(std::distance(columns.begin(), t));
    if (pPercent && nPercent) return Refuse("You can't add a vertical percentage just before another!");
    if (nPercent && (position == 0 || (ctx.subGroup && position == 1)))
        return Refuse("A % should only come after a numeric field!");
    if (IsPercentColumn(*t) && nPercent) return Refuse("You can't add a vertical percentage after another!");
    if (t->fieldCode == kAvgPagesPerVisitorKind && nPercent)
        return Refuse("You can't add a vertical percentage after an average page/visitor!");
    if (pPercent && n.fieldCode == kAvgPagesPerVisitorKind)
        return Refuse("You can't add a vertical percentage before an average page/visitor!");
    if (IsGoalColumn(*t) && nPercent) return Refuse("You can't add a vertical percentage after an action!");
    if (pPercent && IsGoalColumn(n)) return Refuse("You can't add an action before a % !");
    columns.insert(p, n);

    bool cookieGoal = n.fieldCode == kReturningVisitorKind;
    if (!nPercent && (n.fieldCode & kMultiSessionGoalBit) && ctx.goals) {
        const ActionDef* goal = ctx.goals->Find(n.fieldCode & ~(kMultiSessionGoalBit | kGoalBit));
        cookieGoal = goal && goal->date1 != -1;
    }
    if (cookieGoal && ctx.cookieNameMissing)
        ShowMessage("The system has detected that you haven't yet defined a cookie name in the global "
                    "configuration. The % of returning visitors will thus be underestimated except if your "
                    "visitors use an authentication id");
    if (n.fieldCode == kCostKind)
        ShowMessage(
            "Your modifications will be done, however for a variable cost, you will need to import the "
            "price of your keywords/referrers from the main menu or the click fraud report");
    return true;
}

bool DeleteListedColumn(ColumnList& columns, int row, bool subGroup) {
    if (row == 0) return Refuse("Forbidden operation on the first column!");
    if (row == 1 && subGroup) return Refuse("Forbidden operation on the second column!");
    const auto it = ListedAt(columns, row);
    if (it == columns.end()) return Refuse("Please select the field that you wish to delete!");
    const auto next = columns.erase(it);
    if (next != columns.end() && next->caption == "%") columns.erase(next);
    return true;
}

namespace {
bool IsSortable(const FieldReportsDefinition& c) { return c.fieldCode != kPercentKind && IsListedColumn(c); }
} // namespace

SortChoices MakeSortChoices(const ColumnList& columns, std::int32_t& sortKind) {
    SortChoices choices;
    choices.selected = -1;
    int index = 0;
    for (const auto& c : columns) {
        if (IsSortable(c)) {
            if (choices.selected < 0 && c.fieldCode == sortKind)
                choices.selected = static_cast<int>(choices.columns.size());
            choices.captions.push_back(ShownCaption(c));
            choices.columns.push_back(index);
        }
        ++index;
    }
    if (choices.selected < 0 && !choices.columns.empty()) {
        choices.selected = 0;
        sortKind = std::next(columns.begin(), choices.columns.front())->fieldCode;
    }
    return choices;
}

std::int32_t SortKindAt(const ColumnList& columns, std::int32_t position) {
    std::int32_t n = 0;
    for (const auto& c : columns)
        if (IsSortable(c) && ++n == position) return c.fieldCode;
    return 0;
}

std::int32_t ParseRowLimit(std::string_view text) { return text == "All" ? -1 : CAtoi(text); }

bool IsRowLimitText(std::string_view text) {
    return text == "All" || (!text.empty() && text[0] >= '0' && text[0] <= '9');
}

bool ParseSubGroupLimit(std::string_view text, std::int32_t& value) {
    if (text == "All") {
        value = -1;
        return true;
    }
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ShowMessage("The maximum number of records should be set to 'All' or to a number");
        return false;
    }
    value = CAtoi(text);
    return true;
}

std::string RowLimitText(std::int32_t limit) { return limit == -1 ? "All" : std::to_string(limit); }

bool IsWesternText(std::u16string_view text, std::size_t maxLength) {
    const std::u16string_view head = text.substr(0, std::min(text.size(), maxLength));
    if (std::none_of(head.begin(), head.end(), [](char16_t c) { return c > 255; })) return true;
    ShowMessage("Sorry, you can only type western characters in the input field for the moment");
    return false;
}

bool CheckOutputFileName(std::string_view name) {
    const bool plain = !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
                       name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
    if (!plain)
        ShowMessage("The output file must be a plain file name, without any folder: " + std::string(name));
    return plain;
}

void DescribeNetworkFilter(const NetworkContentFilter& filter, std::string& out) {
    out += filter.excl_incl ? "Exclude" : "Include";
    out += " when ";
    out += filter.page_ref == 1 ? "Referrer Field" : "Page Field";
    out += " contains the substring ";
    out += filter.token;
}

std::string FilterRowText(std::string_view caption, std::string_view operand, std::string_view target) {
    const std::string c(caption), o(operand), t(target);
    std::vector<char> buffer(c.size() + o.size() + t.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), "%20.20s%17.17s %s", c.c_str(), o.c_str(), t.c_str());
    return buffer.data();
}

// ---- cumulative results ----------------------------------------------------------------------

namespace {

std::uintmax_t FolderSize(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return 0;
    std::uintmax_t total = 0;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_regular_file(e) && !it->is_symlink(e)) total += it->file_size(e);
    }
    return total;
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void EraseNames(const fs::path& root, const std::vector<const char*>& names,
                std::vector<std::string>& failed) {
    for (const char* name : names)
        if (!RemoveInside(root, root / name)) failed.push_back(name);
}

} // namespace

bool HasAccumulatedResults(const CDaoViewDoc& doc) {
    switch (doc.GetCumulativeMode()) {
    case 1:
        return FolderSize(doc.GetProjectFolder() / kMonthStoresFolderName) > 0;
    case 2:
        return EndsWith(doc.resultStorePath.string(), kYearlyStoreName);
    default:
        return false;
    }
}

std::vector<std::string> EraseMonthlyResults(CDaoViewDoc& doc) {
    const fs::path root = doc.GetProjectFolder();
    std::vector<std::string> failed;
    const fs::path months = root / kMonthStoresFolderName;
    if (!RemoveInside(root, months)) failed.push_back(kMonthStoresFolderName);
    std::error_code ec;
    fs::create_directories(months, ec);
    EraseNames(root, {"MonthlCumul.db", "MonthlCumul.index"}, failed);
    doc.WriteRepInfo(0, 0);
    EraseNames(root,
               {"unclosedSess", "ipv6", "clPathRefs", "adwords_usrs", "extref_usrs", "keywords_usrs",
                "err_404", "adwords_noimages", "long_browsers", "referers_ppc", "extref_noimages",
                "pagesInbounds", "pagesOutbounds", "MonthlCumulclp.index", "MonthlCumulclp.db", "filters_in"},
               failed);
    return failed;
}

std::vector<std::string> EraseYearlyResults(CDaoViewDoc& doc) {
    const fs::path root = doc.GetProjectFolder();
    std::vector<std::string> failed;
    EraseNames(root, {"YearlCumul.db", "YearlCumul.index", "unclosedSess"}, failed);
    doc.WriteRepInfo(0, 0);
    EraseNames(root,
               {"clPathRefs",
                "KWOptimizer.db",
                "rUsrsRec_16.db",
                "rUsrsRec_18.db",
                "rUsrsRec_19.db",
                "rUsrsRec_21.db",
                "rUsrsRec_39.db",
                "keywords_noimages",
                "adwords_usrs",
                "KWOptimizer.db",
                "extref_usrs",
                "keywords_usrs",
                "err_404",
                "adwords_noimages",
                "long_browsers",
                "referers_ppc",
                "extref_noimages",
                "pagesInbounds",
                "pagesOutbounds",
                "ipv6",
                "YearlCumul_clPathRefs",
                "tmpYearlCumulclp.db",
                "tmpYearlCumulclp.index"},
               failed);
    // A name listed twice is reported once.
    std::sort(failed.begin(), failed.end());
    failed.erase(std::unique(failed.begin(), failed.end()), failed.end());
    return failed;
}

// ---- the save ---------------------------------------------------------------------------------

namespace {

// Runs body on the store shown, behind the progress dialog and without Cancel: a half-rebuilt
// table is worse than a wait. False when there is no store file; body's answer otherwise (false
// when the store cannot be opened).
bool RunStoreJob(CDaoViewDoc& doc, const std::string& text,
                 const std::function<bool(DBInterface&, const fs::path&)>& body, bool& stored) {
    const fs::path store = doc.resultStorePath;
    std::error_code ec;
    stored = !store.empty() && fs::exists(store, ec);
    if (!stored) return false;
    bool done = false;
    doc.Ui().RunJob(JobRequest{}, [&](JobHost& host) {
        host.DisableCancelButton();
        host.SetProgressText(text);
        DBInterface db;
        if (db.openDatabase(store) < 0) return;
        done = body(db, store);
        db.closeDatabase(store);
    });
    return done;
}

// Moves the result table's index from the old sort field to the new one.
void MoveSortIndex(CDaoViewDoc& doc, std::int32_t reportId, std::int32_t oldField, std::int32_t newField) {
    const std::string table = ReportTableName(reportId);
    bool stored = false;
    RunStoreJob(
        doc, "Indexing " + table,
        [&](DBInterface& db, const fs::path& store) {
            if (db.getTableStatus(store, table) == 0 && db.hasIndex(store, table, oldField)) {
                db.deleteIndex(store, table);
                db.createIndex(store, table, newField, true, false);
            }
            return true;
        },
        stored);
}

enum class Rebuild { Done, NoStore, Failed };

// Rebuilds "r_<id>" for the new columns; an index on the sort field is built again.
Rebuild RebuildResultTable(CDaoViewDoc& doc, std::int32_t reportId, std::int32_t sortField,
                           const std::vector<FieldReportsDefinition>& before,
                           const std::vector<FieldReportsDefinition>& after) {
    const std::string table = ReportTableName(reportId);
    bool stored = false;
    const bool done = RunStoreJob(
        doc, "Rebuilding " + table,
        [&](DBInterface& db, const fs::path& store) {
            const bool indexed = db.getTableStatus(store, table) == 0 && db.hasIndex(store, table, sortField);
            if (db.restructureTable(store, table, before, after) != 0) return false;
            if (indexed) db.createIndex(store, table, sortField, true, false);
            return true;
        },
        stored);
    return !stored ? Rebuild::NoStore : done ? Rebuild::Done : Rebuild::Failed;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

} // namespace

ReportConfigSave SaveReportConfiguration(CDaoViewDoc& doc, ReportConfigEdits e) {
    auto found = doc.project.reportDefinitions.find(e.definition.ID);
    if (found == doc.project.reportDefinitions.end()) {
        ShowMessage("No Report Selected");
        return ReportConfigSave::Refused;
    }
    const GlobalReportsDefinition original = found->second;
    const std::int32_t id = e.definition.ID;

    // Everything is checked before anything is written.
    if (!CheckOutputFileName(e.definition.HTMLFile)) return ReportConfigSave::Refused;
    if (!CheckMinimumColumns(e.columns.size(), HasSubGroup(e.definition))) return ReportConfigSave::Refused;
    for (const fs::path& file : {doc.projectDatabasePath, doc.ConfPath()}) {
        std::string message;
        if (!SettingsFileWritable(file, message)) {
            ShowMessage(message, MsgIcon::Stop);
            return ReportConfigSave::Refused;
        }
    }

    bool layoutChanged = false;
    const bool changed = ColumnsChanged(original.columns, e.columns, layoutChanged) || e.subGroupChanged;
    bool erase = false;
    if (changed && layoutChanged && HasAccumulatedResults(doc)) {
        if (!AskYesNo("You cannot change the database definition in a cumulative project without rescanning "
                      "your logs and rebuilding your data. Erase the cumultive results ?"))
            return ReportConfigSave::Declined;
        erase = true;
    }

    if (e.definition.defSortCol != original.defSortCol)
        MoveSortIndex(doc, id, original.defSortCol, e.definition.defSortCol);
    if (id == 39 && e.filterChanged) {
        SaveNetworkContentFilter(doc, e.filter);
        ShowMessage(
            "Your changes regarding this new filter will be applied the next time that you scan your log "
            "file(s) in this project",
            MsgIcon::Information);
    }
    doc.Config().pageTitles[e.definition.HTMLFile] = e.pageTitle;
    doc.reportHtmlFiles.insert(e.definition.HTMLFile);

    e.definition.columns = original.columns;
    found->second = e.definition;
    doc.SaveReportDefinition(id);

    if (changed) {
        MoveTrailingHiddenLast(e.columns);
        for (auto& c : e.columns)
            c.caption = PlainCaption(c.caption);
        const std::vector<FieldReportsDefinition> edited(e.columns.begin(), e.columns.end());
        bool columnsStored = true;
        if (layoutChanged && erase) {
            const auto failed =
                doc.GetCumulativeMode() == 1 ? EraseMonthlyResults(doc) : EraseYearlyResults(doc);
            if (!failed.empty()) ShowMessage("These files could not be deleted: " + JoinNames(failed));
        } else if (layoutChanged) {
            ShowMessage(
                "Change detected in field's definition; the database size will be adjusted. If you added "
                "any new field, please scan your log again.",
                MsgIcon::Information);
            if (RebuildResultTable(doc, id, e.definition.defSortCol, original.columns, edited) ==
                Rebuild::Failed) {
                ShowMessage(
                    "The result table of this report could not be rebuilt; its columns were not changed.");
                columnsStored = false;
            }
        }
        if (columnsStored) {
            doc.WriteFieldDescriptions(e.definition.text_col20, edited);
            std::vector<FieldReportsDefinition>& target = found->second.columns;
            target = edited;
            for (std::size_t i = 1; i < target.size(); ++i)
                InsertEscapedLineBreak(target[i].caption);
            ReloadProjectGoals(doc);
        }
    }
    doc.SaveHtmlTitles();
    if (changed || e.maxRowsChanged) {
        doc.Ui().RefreshReportList();
        doc.UpdateKeyHelpLine();
    }
    return ReportConfigSave::Saved;
}

std::vector<ReportFilterDef> CurrentReportFilters(const CDaoViewDoc& doc) {
    std::vector<ReportFilterDef> rows;
    const auto range = doc.run.filters.reportFilters.equal_range(ReportTableName(doc.currentReportId));
    for (auto it = range.first; it != range.second; ++it)
        rows.push_back(it->second);
    return rows;
}

bool CanConfigureCurrentReport(const CDaoViewDoc& doc) {
    const auto it = doc.project.reportDefinitions.find(doc.currentReportId);
    if (it == doc.project.reportDefinitions.end() || it->second.text_col16.empty() ||
        it->second.text_col16 == "NULL") {
        ShowMessage("No Report Selected");
        return false;
    }
    return true;
}

namespace {

// The document's database object, pointed at the project database, for the goal and filter
// operations; given back afterwards.
template <typename F> void WithProjectDatabase(CDaoViewDoc& doc, F&& body) {
    std::unique_ptr<SettingsDatabase> owned = doc.ReleaseDatabase();
    if (owned && owned->IsOpen() && owned->path() != doc.projectDatabasePath) owned->Close();
    if (!owned) owned = std::make_unique<SettingsDatabase>();
    body(owned);
    if (owned) owned->Close();
    doc.SetDatabase(std::move(owned));
}

} // namespace

void ReloadProjectGoals(CDaoViewDoc& doc) {
    WithProjectDatabase(doc, [&](DatabaseSlot& slot) {
        GoalProject gp{&slot,
                       doc.projectDatabasePath,
                       &doc.project.reportDefinitions,
                       doc.GetCumulativeMode() == 1,
                       &doc.Config().searchEngines,
                       nullptr};
        doc.run.goals = GoalState{};
        LoadActions(gp, doc.run.goals);
    });
}

void SaveNetworkContentFilter(CDaoViewDoc& doc, const NetworkContentFilter& filter) {
    WithProjectDatabase(doc, [&](DatabaseSlot& slot) {
        FilterProject fp{&slot,
                         doc.projectDatabasePath,
                         doc.ResultOrProjectFolder(),
                         &doc.project.general,
                         doc.currentReportId,
                         {}};
        quarn::SaveLocalFilter39(fp, doc.run.filters, filter);
    });
}

} // namespace quarn
