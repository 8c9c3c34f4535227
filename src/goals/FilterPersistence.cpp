#include "goals/FilterPersistence.h"

#include <system_error>

#include "goals/GoalTables.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

// The document's database, open; null (after the error box when opening failed) otherwise.
SettingsDatabase* OpenDb(FilterProject& project) {
    if (project.db == nullptr || !*project.db) return nullptr;
    if (!EnsureOpen(**project.db, project.path)) return nullptr;
    return project.db->get();
}

// A read failed: the database is closed, the error shown, the object released.
void FailRead(FilterProject& project, const DbError& e) {
    (*project.db)->Close();
    ShowDaoException(e);
    project.db->reset();
}

DbStatement InsertGlobalFilter(const GlobalFilter& f, std::string_view name) {
    return {"INSERT INTO [GlobalFilters] (name, status, type, target_str1, target_str2, target_long1, "
            "target_long2) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {std::string(name), f.status ? 1 : 0, static_cast<int>(f.type), f.target_str1, f.target_str2,
             f.target_long1, f.target_long2}};
}

} // namespace

std::string ReportTableName(std::int32_t reportId) { return "r_" + std::to_string(reportId); }

int LoadGlobalFilters(FilterProject& project, FilterState& state, GlobalFilterList& list) {
    if (project.db == nullptr || !*project.db) return 0;
    state.globalFiltersPresent = false;
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    try {
        EnsureGoalTables(*db);
        DbRecordset rs(*db, "SELECT * FROM [GlobalFilters]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            GlobalFilter f;
            f.status = rs.Int(1) != 0;
            f.type = static_cast<std::int16_t>(rs.Int(2));
            f.target_str1 = RowText(rs, 3);
            f.target_str2 = RowText(rs, 4);
            f.target_long1 = rs.Int(5);
            f.target_long2 = rs.Int(6);
            list.push_back(std::move(f));
            state.globalFiltersPresent = true;
        }
    } catch (const DbException& e) {
        FailRead(project, e.error());
        return 0;
    }
    return 1;
}

int SaveGlobalFilter(FilterProject& project, const GlobalFilterList& list, std::string_view name,
                     int scope, bool deleteFiltersIn) {
    const int oldScope = project.settings ? project.settings->filterScope : 0;
    if ((scope == 0 && oldScope == 1) || deleteFiltersIn) {
        if (!project.resultFolder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(project.resultFolder / "filters_in", ec);
        }
    }
    if (project.settings) project.settings->filterScope = scope;
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    // A database that refuses the write keeps its rows, and the caller hears of it.
    if (!db->CanUpdate()) {
        ShowMessage("The filters cannot be saved: " + project.path.string() + " is read-only", MsgIcon::Exclamation);
        return 0;
    }
    const bool filterOr = project.settings && project.settings->filterOr;
    std::vector<DbStatement> statements;
    statements.push_back({"DELETE FROM [GlobalFilters] WHERE [GlobalFilters].name = ?", {std::string(name)}});
    for (const auto& f : list) statements.push_back(InsertGlobalFilter(f, name));
    statements.push_back({"UPDATE [General] SET filter_scope = ? WHERE id = 1", {std::string(scope == 1 ? "1" : "0")}});
    statements.push_back({"UPDATE [General] SET filter_or = ? WHERE id = 1", {std::string(filterOr ? "1" : "0")}});
    return ExecuteSave(*db, statements) ? 1 : 0;
}

int SaveGlobalFiltersOfType(FilterProject& project, FilterState& state, const GlobalFilterList& list,
                            std::string_view name) {
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    // A database that refuses the write keeps its rows, and the caller hears of it instead of
    // taking the filters for saved.
    bool written = false;
    if (!db->CanUpdate()) {
        ShowMessage("The filters cannot be saved: " + project.path.string() + " is read-only", MsgIcon::Exclamation);
    } else {
        std::vector<DbStatement> statements;
        for (int type : {kFilterDateRange, kFilterHours})
            statements.push_back({"DELETE FROM [GlobalFilters] WHERE [GlobalFilters].type = ?", {type}});
        for (const auto& f : list)
            if (f.type == kFilterDateRange || f.type == kFilterHours) statements.push_back(InsertGlobalFilter(f, name));
        written = ExecuteSave(*db, statements);
    }
    state.globalFilters.clear();
    LoadGlobalFilters(project, state, state.globalFilters);
    if (!state.globalFilters.empty()) state.globalFiltersPresent = true;
    if (project.updateKeyHelpLine) project.updateKeyHelpLine();
    return written ? 1 : 0;
}

int LoadFilters(FilterProject& project, FilterState& state) {
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    state.reportFilters.clear();
    try {
        EnsureGoalTables(*db);
        DbRecordset rs(*db, "SELECT * FROM [Filters]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            ReportFilterDef f;
            f.filterID = rs.Int(2);
            f.operand = RowText(rs, 3);
            f.target = RowText(rs, 4);
            f.type = rs.Int(5);
            state.reportFilters.emplace(RowText(rs, 1), std::move(f));
        }
    } catch (const DbException& e) {
        FailRead(project, e.error());
        return 0;
    }
    return 1;
}

int SaveFilters(FilterProject& project, FilterState& state, const std::vector<ReportFilterDef>& list) {
    const std::string table = ReportTableName(project.currentReport);
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    if (!db->CanUpdate()) return 1;
    for (const auto& f : list) {
        DbError err;
        if (db->TryExecute("INSERT INTO [Filters] (tableName, filterID, operand, target, type) VALUES (?, ?, ?, ?, ?)",
                           {table, f.filterID, f.operand, f.target, f.type}, &err))
            state.reportFilters.emplace(table, f);
        else
            ShowMessage(err.description, MsgIcon::Exclamation);
    }
    return 1;
}

int DeleteFilter(FilterProject& project, FilterState& state, const std::vector<ReportFilterDef>& list) {
    const std::string table = ReportTableName(project.currentReport);
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    if (!db->CanUpdate()) return 1;
    for (const auto& f : list) {
        DbError err;
        if (!db->TryExecute("DELETE FROM [Filters] WHERE tableName = ? AND filterID = ? AND operand = ? AND target = ?",
                            {table, f.filterID, f.operand, f.target}, &err)) {
            ShowMessage(err.description, MsgIcon::Exclamation);
            continue;
        }
        auto [first, last] = state.reportFilters.equal_range(table);
        for (auto it = first; it != last; ++it) {
            const ReportFilterDef& have = it->second;
            if (have.filterID == f.filterID && have.operand == f.operand && have.target == f.target) {
                state.reportFilters.erase(it);
                break;
            }
        }
    }
    return 1;
}

bool LoadLocalFilter39(FilterProject& project, FilterState& state) {
    state.networkContent = {};
    if (project.db == nullptr || !*project.db || !(*project.db)->IsOpen()) return false;
    SettingsDatabase& db = **project.db;
    try {
        DbRecordset rs(db, "SELECT * FROM [local_filter39]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            NetworkContentFilter& f = state.networkContent;
            f.defined = true;
            f.token = RowText(rs, 0);
            f.page_ref = rs.Int(1);
            f.excl_incl = rs.Int(2);
            f.keep_default = rs.Ansi(3).starts_with('0');
        }
    } catch (const DbException&) {
        return false;
    }
    return true;
}

int SaveLocalFilter39(FilterProject& project, FilterState& state, const NetworkContentFilter& filter) {
    SettingsDatabase* db = OpenDb(project);
    if (db == nullptr) return 0;
    state.networkContent = filter;
    if (!db->CanUpdate()) return 1;
    if (!db->TableExists("local_filter39")) db->TryExecute(kCreateLocalFilter39);
    std::vector<DbStatement> statements;
    statements.push_back({"DELETE FROM [local_filter39]", {}});
    if (filter.defined)
        statements.push_back({"INSERT INTO [local_filter39] (token, page_ref, excl_incl, keep_default) VALUES (?, ?, ?, ?)",
                              {filter.token, filter.page_ref, filter.excl_incl,
                               std::string(filter.keep_default ? "0" : "1")}});
    ExecuteSave(*db, statements);
    return 1;
}

int OnGlobalFilters(FilterProject& project, FilterState& state, GlobalFiltersDialog& dialog) {
    dialog.Run();
    state.globalFilters.clear();
    LoadGlobalFilters(project, state, state.globalFilters);
    LoadFilters(project, state);
    LoadLocalFilter39(project, state);
    if (project.updateKeyHelpLine) project.updateKeyHelpLine();
    return 0;
}

} // namespace quarn
