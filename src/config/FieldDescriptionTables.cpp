#include "config/FieldDescriptionTables.h"

#include "config/ColumnKindVocabulary.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "store/ReportFieldCode.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

constexpr std::string_view kCodePrefix = "CODE_";
constexpr std::size_t kFieldTextMax = 511;

std::string Cut(std::string s) {
    if (s.size() > kFieldTextMax) s.resize(kFieldTextMax);
    return s;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

std::string ColumnKindName(const FieldReportsDefinition& column) {
    const int code = column.fieldCode;
    if (code == -1) return column.percentHoriz ? "PERCENT_HORIZ" : "PERCENT_VERT";
    if (code & kGoalFieldBit) {
        int n = code - kGoalFieldBit;
        if (n & 0x4000) return "ACTIONCUMUL_" + std::to_string(n - 0x4000);
        return "ACTION_" + std::to_string(n);
    }
    std::string name, type;
    std::int32_t width = 0;
    GetFieldSqlType(code, name, type, width);
    std::string kind;
    FieldNameToColumnKind(name, kind);
    if (kind.empty()) kind = std::string(kCodePrefix) + std::to_string(code);
    return kind;
}

int StoredKindToCode(std::string_view kindName) {
    if (kindName.starts_with(kCodePrefix) && AllDigits(kindName.substr(kCodePrefix.size())))
        return CAtoi(kindName.substr(kCodePrefix.size()));
    return ColumnKindToCode(kindName);
}

bool IsFieldTableName(std::string_view name) {
    if (name.empty() || name[0] != 'T' || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool LoadPercentFields(DatabaseSlot& slot, ReportDefinitionMap& defs) {
    if (!slot || !slot->IsOpen()) return false;
    for (auto& [id, d] : defs) {
        if (!d.HasFieldTable()) continue;
        const std::string& table = d.FieldTableName();
        try {
            if (!IsFieldTableName(table))
                throw DbException({"The field table name '" + table + "' of report " + std::to_string(id) +
                                       " is not valid.",
                                   kDbErrNoSuchColumn, true});
            DbRecordset rs(*slot, "Select * From [" + table + "]");
            for (; !rs.IsEOF(); rs.MoveNext()) {
                std::string rowId = Cut(rs.Ansi(0));
                std::string kind = Cut(rs.Ansi(1));
                std::string caption = Cut(rs.Ansi(2));
                (void)rowId;
                d.columns.emplace_back(StoredKindToCode(kind), caption, kind == "PERCENT_VERT",
                                       kind == "PERCENT_HORIZ");
            }
        } catch (const DbException& e) {
            slot->Close();
            ShowDaoException(e.error());
            slot.reset();
            return false;
        }
    }
    return true;
}

bool WriteFieldDescriptions(DatabaseSlot& slot, const std::filesystem::path& path, std::string_view tableName,
                            const std::vector<FieldReportsDefinition>& columns) {
    if (!slot) return false;
    if (!EnsureOpen(*slot, path)) return false;
    if (!slot->CanUpdate()) return true;
    if (!IsFieldTableName(tableName)) {
        ShowMessage("The field table name '" + std::string(tableName) + "' is not valid.",
                    MsgIcon::Exclamation);
        return true;
    }
    const std::string table(tableName);
    std::vector<DbStatement> st;
    st.push_back({"DELETE FROM [" + table + "]", {}});
    int row = 1;
    for (const auto& c : columns) {
        std::string caption = c.caption;
        RemoveEscapedLineBreak(caption);
        if (row > 1) InsertEscapedLineBreak(caption);
        st.push_back({"INSERT INTO [" + table + "] (ID, FIELD_NAME, FIELD_DESCR) VALUES (?, ?, ?)",
                      {row, ColumnKindName(c), caption}});
        ++row;
    }
    ExecuteSave(*slot, st);
    return true;
}

} // namespace quarn
