// Builders for program-wide settings tests: a fresh conf.mdb, plain reads of stored rows, and a
// trigger that makes one statement of a save fail.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "config/ConfSchema.h"
#include "platform/SettingsDatabase.h"

namespace quarn::conftest {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a select, each value as the readers see it (Windows-1252 text).
inline Rows Query(SettingsDatabase& db, const std::string& sql) {
    Rows rows;
    DbRecordset rs(db, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (int c = 0; c < rs.ColumnCount(); ++c)
            row.push_back(rs.Ansi(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

inline Rows Query(const std::filesystem::path& file, const std::string& sql) {
    SettingsDatabase db;
    db.Open(file);
    return Query(db, sql);
}

// Makes every INSERT into table whose column holds value fail, as a refusing engine would.
inline void RefuseInsert(SettingsDatabase& db, const std::string& table, const std::string& column,
                         const std::string& value) {
    db.Execute("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON [" + table + "] WHEN NEW." + column +
               " = '" + value + "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
}

// A data folder with a conf.mdb at the current schema.
struct ConfFolder {
    test::TempDir dir;
    std::filesystem::path conf = dir.path() / "conf.mdb";
    ConfFolder() { CreateConfDatabase(conf); }
};

} // namespace quarn::conftest
