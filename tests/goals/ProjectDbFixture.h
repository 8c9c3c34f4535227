// A project database in a temporary folder, open in a database slot, with the goal and filter
// tables; helpers to read rows back.
#pragma once

#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/ProjectDatabase.h"
#include "goals/GoalTables.h"

namespace quarn::test {

class ProjectDbFixture {
  public:
    ProjectDbFixture() : path_(dir_ / "ReportsDef.mdb") {
        EnsureProjectDatabase(path_);
        slot_ = std::make_unique<SettingsDatabase>();
        slot_->Open(path_);
        EnsureGoalTables(*slot_);
    }
    DatabaseSlot& slot() { return slot_; }
    SettingsDatabase& db() { return *slot_; }
    const std::filesystem::path& path() const { return path_; }
    ScriptedMessages& messages() { return messages_; }

    // Every row of a select, each column as UTF-8 text.
    std::vector<std::vector<std::string>> Rows(const std::string& sql, const DbParams& params = {}) {
        SettingsDatabase reader;
        reader.Open(path_);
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

  private:
    ScriptedMessages messages_;
    TempDir dir_;
    std::filesystem::path path_;
    DatabaseSlot slot_;
};

} // namespace quarn::test
