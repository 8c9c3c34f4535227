// A fresh project database: the schema of [General], [BasicDef] and the field-description
// tables, the default [General] row and the standard report definitions.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "config/ProjectDatabase.h"
#include "config/StandardReports.h"
#include "platform/AtomicFile.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

constexpr const char* kCreateGeneral =
    "CREATE TABLE [General] (id Long, def_mode Text(1), tmpl_col2 Text(50), tmpl_col3 Text(50), "
    "clickpath Text(1), cookieName Text(50), alphanumCookie Text(1), sessionCookieName Text(50), "
    "tmpl_col8 Text(50), filter_scope Text(1), b_unicode Text(1), spec_cook_mode Text(1), "
    "spec_cook_field1 Text(6), spec_cook_field2 Text(6), is_arabic Text(1), filter_or Text(1), "
    "iDiscardQueries Text(1), tracking_file Text(80), sub_domain Text(1))";

// Positions 2, 4, 10, 11, 16 to 20, 23 and 29 have no name of their own in the stored
// format; the names here only serve SQLite.
constexpr const char* kCreateBasicDef =
    "CREATE TABLE [BasicDef] (ID Long, name Text(255), tree_level Long, owner Long, "
    "title Text(255), subtitle1_html Text(255), subtitle2_html Text(255), top_display Long, "
    "subTop_display Long, defSortCol Long, sort_ascending Long, col11 Long, useColNumber YesNo, "
    "excludeSpider YesNo, excludeHumans YesNo, excludeAbnormalVisits YesNo, row_key Text(50), "
    "sub_group Text(50), text18 Text(255), text19 Text(255), field_table Text(50), "
    "RefererSection YesNo, HTMLFile Text(255), flag23 YesNo, title_short_screen Text(255), "
    "extra_title_screen Text(255), excl_spid_screen Text(255), incl_spid_screen Text(255), "
    "max_number_displayed Long, fixed_columns YesNo, discard YesNo)";

// The goal and filter tables come with the template: their loaders never create them. So do the
// marked referrers and the virtual hosts, which the first open would otherwise add one write each.
constexpr const char* kCreateGoalAndFilterTables[] = {
    "CREATE TABLE COST_REFERERS (referrer Text(255), cost Integer, action_id Integer )",
    "CREATE TABLE list_vhosts (vhost Text(180), rpath Text(200))",
    "CREATE TABLE [Actions] (id Long, type Long, target_text Text(255), target_number Long, "
    "shortDescription Text(255), longDescription Text(255), operand Text(50), date1 Long, date2 Long, "
    "delay Long, nb_times Long, typicalReport Long, cost_type1 Long, cost_type2 Long, "
    "value_variable_cost Text(255), value_cost Double, revenue_type Long, "
    "value_variable_revenue Text(255), value_revenue Double, b_percent Text(1))",
    "CREATE TABLE [GlobalFilters] (name Text(50), status Long, type Long, target_str1 Text(255), "
    "target_str2 Text(255), target_long1 Long, target_long2 Long)",
    "CREATE TABLE [Filters] (id INTEGER PRIMARY KEY, tableName Text(50), filterID Long, "
    "operand Text(50), target Text(255), type Long)",
};

DbValue ColumnValue(const GlobalReportsDefinition& d, int n) {
    if (GlobalReportsDefinition::IsSwitchColumn(n)) return DbValue(d.ColumnText(n) == "TRUE");
    if (GlobalReportsDefinition::IsNumberColumn(n)) {
        // The text is one the definition printed; read it without a way to throw all the same.
        const std::string text = d.ColumnText(n);
        return DbValue(static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10)));
    }
    return DbValue(d.ColumnText(n));
}

// One standard definition's [BasicDef] row and, unless the database already holds it, its
// field-description table with the standard columns.
void InsertStandardDefinition(SettingsDatabase& db, const GlobalReportsDefinition& d) {
    std::string insert = "INSERT INTO [BasicDef] VALUES (?";
    for (int n = 1; n < GlobalReportsDefinition::kColumnCount; ++n)
        insert += ", ?";
    insert += ")";
    DbParams values;
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
        values.push_back(ColumnValue(d, n));
    db.Execute(insert, values);
    if (!d.HasFieldTable() || db.TableExists(d.FieldTableName())) return;
    const std::string& table = d.FieldTableName();
    db.Execute("CREATE TABLE [" + table + "] (ID Long, FIELD_NAME Text(50), FIELD_DESCR Text(255))");
    int row = 1;
    for (const auto& c : StandardReportColumns(d.ID))
        db.Execute("INSERT INTO [" + table + "] (ID, FIELD_NAME, FIELD_DESCR) VALUES (?, ?, ?)",
                   {row++, c.kind, c.caption});
}

} // namespace

void WriteProjectTemplate(SettingsDatabase& db) {
    DbTransaction tx(db);
    db.Execute(kCreateGeneral);
    // No cookie names and alphanumeric values, as a fresh conf.mdb holds them.
    db.Execute("INSERT INTO [General] VALUES (1, '0', '', '', '1', NULL, '1', NULL, '', '0', '0', '0', "
               "'', '0', '0', '0', ?, '', '0')",
               {std::to_string(kDefaultQueryPolicy)});
    for (const char* create : kCreateGoalAndFilterTables)
        db.Execute(create);
    db.Execute(kCreateBasicDef);
    for (const auto& d : StandardReportDefinitions())
        InsertStandardDefinition(db, d);
    tx.Commit();
}

std::vector<std::int32_t> CompleteStandardDefinitions(SettingsDatabase& db, ReportDefinitionMap& defs) {
    std::vector<std::int32_t> added;
    const bool write = db.IsOpen() && db.CanUpdate();
    for (GlobalReportsDefinition& d : StandardReportDefinitions()) {
        if (defs.contains(d.ID)) continue;
        try {
            // A row beyond the rows read is the project's own: it is not added again.
            if (db.IsOpen() &&
                DbRecordset(db, "SELECT ID FROM [BasicDef] WHERE ID = ?", {d.ID}).IsEOF() == false)
                continue;
            if (write) {
                DbTransaction tx(db);
                InsertStandardDefinition(db, d);
                tx.Commit();
            }
        } catch (const DbException& e) {
            ShowDaoException(e.error());
            continue;
        }
        // Without its field-description table the definition keeps no columns to read.
        if (!db.IsOpen() || !d.HasFieldTable() || !db.TableExists(d.FieldTableName())) d.text_col20.clear();
        d.columns.clear();
        added.push_back(d.ID);
        defs.emplace(d.ID, std::move(d));
    }
    return added;
}

bool EnsureProjectDatabase(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return true;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Built beside the target and renamed, so that a failure never leaves half a database.
    const std::filesystem::path building = ReplacementName(path);
    try {
        SettingsDatabase db;
        db.OpenToBuild(building);
        WriteProjectTemplate(db);
        db.Close();
    } catch (const DbException& e) {
        std::filesystem::remove(building, ec);
        ShowDaoException(e.error());
        return false;
    }
    if (!CommitReplacement(building, path)) {
        ShowMessage("Cannot create the project database " + path.string() + ": " + std::strerror(errno),
                    MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace quarn
