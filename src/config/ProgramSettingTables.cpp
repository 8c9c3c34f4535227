#include "config/ProgramSettingTables.h"

#include "config/SettingsSave.h"
#include "platform/AsciiText.h"
#include "platform/SettingsDatabase.h"
#include "util/FileTypeClassifier.h"

namespace quarn {

namespace {

// Reads every row of a table, handing each to row(); the error box when a read fails (the
// rows handed over before it stay).
template <class Row> void ReadRows(SettingsDatabase& db, const char* select, Row row) {
    try {
        DbRecordset rs(db, select);
        for (; !rs.IsEOF(); rs.MoveNext())
            row(rs);
    } catch (const DbException& e) {
        ShowDaoException(e.error());
    }
}

// The stored permission, or false when it cannot be read (no table, no row).
bool ReadPermission(SettingsDatabase& db, int& value) {
    try {
        DbRecordset rs(db, "Select * From [PermissionToTtansmit]");
        value = CAtoi(rs.Utf8(0));
        return true;
    } catch (const DbException&) {
        value = 0;
        return false;
    }
}

} // namespace

void LoadAOLRange(SettingsDatabase& db, std::vector<std::string>& ranges) {
    ReadRows(db, "Select * From [AOLRange]",
             [&](const DbRecordset& rs) { ranges.push_back(NarrowColumn(rs, 1, 1024)); });
}

bool WriteAOLRange(SettingsDatabase& db, const std::vector<std::string>& ranges) {
    if (!db.CanUpdate()) return false;
    std::vector<DbStatement> st{{"DELETE FROM [AOLRange]", {}}};
    int id = 1;
    for (const std::string& ip : ranges)
        st.push_back({"INSERT INTO [AOLRange] (id, ip) VALUES (?, ?)", {id++, ip}});
    return RunStatements(db, st, FailureBoxes::Description);
}

void LoadFileTypes(SettingsDatabase& db, FileTypeClassifier& classifier) {
    ReadRows(db, "Select * From [FileTypes]", [&](const DbRecordset& rs) {
        const std::string kind = NarrowColumn(rs, 0, 512);
        const std::string extension = NarrowColumn(rs, 1, 512);
        classifier.AddFileType(extension, kind);
    });
}

bool WriteFileTypes(SettingsDatabase& db, const std::vector<FileTypeEntry>& entries) {
    if (!db.CanUpdate()) return false;
    std::vector<DbStatement> st{{"DELETE FROM [FileTypes]", {}}};
    for (const FileTypeEntry& e : entries) {
        const char* kind = e.kind == "RESOURCE" ? "RESOURCE" : e.kind == "FILE" ? "FILE" : "PAGE";
        st.push_back({"INSERT INTO [FileTypes] (type, extension) VALUES (?, ?)", {kind, e.extension}});
    }
    return RunStatements(db, st, FailureBoxes::Description);
}

void LoadHtmlTitles(SettingsDatabase& db, std::map<std::string, std::string>& titles) {
    ReadRows(db, "Select * From [html_titles]", [&](const DbRecordset& rs) {
        std::string file = NarrowColumn(rs, 0, 1024);
        std::string title = NarrowColumn(rs, 1, 1024);
        titles.emplace(std::move(file), std::move(title));
    });
}

void WriteHtmlTitles(SettingsDatabase& db, const std::map<std::string, std::string>& titles,
                     const std::set<std::string>& reportFiles) {
    if (!db.CanUpdate()) return;
    std::vector<DbStatement> st{{"DELETE FROM [html_titles]", {}}};
    for (const auto& [file, title] : titles)
        if (reportFiles.count(file))
            st.push_back({"INSERT INTO [html_titles] (fileName, title) VALUES (?, ?)", {file, title}});
    RunStatements(db, st, FailureBoxes::Description);
}

void LoadBannedWebsites(SettingsDatabase& db, std::map<std::string, int16_t>& sites) {
    sites.clear();
    try {
        DbRecordset rs(db, "Select * From [BannedWebsites]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string site = NarrowColumn(rs, 0, 512);
            const int score = CAtoi(NarrowColumn(rs, 1, 512));
            sites.emplace(std::move(site), static_cast<int16_t>(score));
        }
    } catch (const DbException&) {
        if (db.TableExists("BannedWebsites")) return; // a bad row, not a missing table
        DbError err;
        if (!db.TryExecute(
                "CREATE TABLE BannedWebsites (website Text(255), score Integer, comment Text(255));", {},
                &err))
            ShowDaoException(err);
    }
}

void WriteBannedWebsites(SettingsDatabase& db, std::map<std::string, int16_t>& known,
                         const std::map<std::string, int16_t>& given) {
    for (const auto& [site, score] : given) {
        DbStatement st;
        auto it = known.find(site);
        if (it == known.end()) {
            known.emplace(site, score);
            st = {"INSERT INTO [BannedWebsites] (website, score) VALUES (?, ?)",
                  {site, static_cast<int>(score)}};
        } else {
            it->second = score;
            st = {"UPDATE [BannedWebsites] SET score = ? WHERE website = ?", {static_cast<int>(score), site}};
        }
        DbError err;
        // One website's failure does not keep the others from being saved.
        if (!db.TryExecute(st.sql, st.params, &err))
            ShowStatementFailure(err, st, FailureBoxes::DescriptionAndStatement);
    }
}

int LoadPermissionToTransmit(const std::filesystem::path& confMdb) {
    auto db = OpenOwnDatabase(confMdb);
    if (!db) return 0;
    int value = 0;
    ReadPermission(*db, value);
    return value;
}

void SavePermissionToTransmit(const std::filesystem::path& confMdb, int answer) {
    auto db = OpenOwnDatabase(confMdb);
    if (!db) return;
    int value = 0;
    DbError err;
    if (!ReadPermission(*db, value)) {
        // No table, or a table without its row: either way the answer becomes the row.
        if (!db->TableExists("PermissionToTtansmit") &&
            !db->TryExecute("CREATE TABLE PermissionToTtansmit ( val Integer);", {}, &err)) {
            ShowDaoException(err);
            return;
        }
        if (!db->TryExecute("INSERT INTO [PermissionToTtansmit] (val) VALUES (?)", {answer}, &err))
            ShowDaoException(err);
        return;
    }
    if (value == -1) {
        if (answer == 1)
            value = 1;
        else if (answer == -1)
            value = -2;
    }
    if (!db->TryExecute("UPDATE [PermissionToTtansmit] SET val = ?", {value}, &err)) ShowDaoException(err);
}

} // namespace quarn
