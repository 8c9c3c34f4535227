// The project database ("ReportsDef.mdb") for tests: a fresh one from the template, opened as
// the document opens it, in a temporary folder of its own or at a given path; an older [General]
// row with only its first columns; plain reads of what is stored.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "TempDir.h"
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

// Every row of a select, each column as UTF-8 text.
inline std::vector<std::vector<std::string>> StoredRows(const std::filesystem::path& path,
                                                        const std::string& sql, const DbParams& params = {}) {
    SettingsDatabase reader;
    reader.Open(path);
    std::vector<std::vector<std::string>> rows;
    DbRecordset rs(reader, sql, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (int c = 0; c < rs.ColumnCount(); ++c)
            row.push_back(rs.Utf8(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A fresh project database in a temporary folder, open in the document's database slot, with
// the messages of the test scripted. prepare adds what a test needs beyond the template (the
// goal tables, say).
class ProjectDatabaseFixture {
  public:
    explicit ProjectDatabaseFixture(const std::function<void(SettingsDatabase&)>& prepare = {})
        : path_(dir_ / "ReportsDef.mdb"), slot_(OpenFresh(path_)) {
        if (prepare) prepare(*slot_);
    }
    DatabaseSlot& slot() { return slot_; }
    SettingsDatabase& db() { return *slot_; }
    const std::filesystem::path& path() const { return path_; }
    ScriptedMessages& messages() { return messages_; }

    std::vector<std::vector<std::string>> Rows(const std::string& sql, const DbParams& params = {}) const {
        return StoredRows(path_, sql, params);
    }

  private:
    ScriptedMessages messages_;
    TempDir dir_;
    std::filesystem::path path_;
    DatabaseSlot slot_;
};

} // namespace quarn::test
