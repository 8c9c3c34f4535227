// Small builders for project-database tests: a fresh database from the template, an older
// [General] row with only its first columns, and plain reads of stored values.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/ProjectDatabase.h"
#include "platform/SettingsDatabase.h"

namespace quarn::test {

// The [General] columns of the current schema, by position.
inline const std::vector<std::string>& GeneralColumns() {
    static const std::vector<std::string> names = {
        "id",         "def_mode",        "tmpl_col2",         "tmpl_col3",        "clickpath",
        "cookieName", "alphanumCookie",  "sessionCookieName", "tmpl_col8",        "filter_scope",
        "b_unicode",  "spec_cook_mode",  "spec_cook_field1",  "spec_cook_field2", "is_arabic",
        "filter_or",  "iDiscardQueries", "tracking_file",     "sub_domain"};
    return names;
}

// A project database whose [General] has only positions 0 to count-1, holding values.
inline void WriteOldGeneral(const std::filesystem::path& path, const std::vector<std::string>& values,
                            const std::vector<std::string>& columnNames = GeneralColumns()) {
    SettingsDatabase db;
    db.Open(path, true);
    std::string create = "CREATE TABLE [General] (";
    std::string insert = "INSERT INTO [General] VALUES (";
    DbParams params;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) {
            create += ", ";
            insert += ", ";
        }
        create += columnNames[i] + (i == 0 ? " Long" : " Text(50)");
        insert += "?";
        params.emplace_back(values[i]);
    }
    db.Execute(create + ")");
    db.Execute(insert + ")", params);
    db.Close();
}

// The text of one column of the first row of table, as the readers see it.
inline std::string StoredText(const std::filesystem::path& path, const std::string& table,
                              const std::string& column) {
    SettingsDatabase db;
    db.Open(path);
    DbRecordset rs(db, "SELECT " + column + " FROM [" + table + "]");
    return rs.IsEOF() ? std::string("<no row>") : rs.Ansi(0);
}

inline std::vector<std::string> Columns(const std::filesystem::path& path, const std::string& table) {
    SettingsDatabase db;
    db.Open(path);
    return db.ColumnNames(table);
}

// The document's database object, open on a fresh project database at path.
inline DatabaseSlot OpenFresh(const std::filesystem::path& path) {
    EnsureProjectDatabase(path);
    DatabaseSlot slot;
    OpenReportsDef(slot, path);
    return slot;
}

} // namespace quarn::test
