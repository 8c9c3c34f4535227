#include "config/SettingsSave.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Ansi.h"
#include "platform/Messages.h"

namespace quarn {

bool ReopenDatabase(SettingsDatabase* db, const std::filesystem::path& file) {
    if (!db) return false;
    db->Close();
    try {
        db->Open(file);
        return true;
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
}

std::unique_ptr<SettingsDatabase> OpenOwnDatabase(const std::filesystem::path& file) {
    auto db = std::make_unique<SettingsDatabase>();
    try {
        db->Open(file);
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return nullptr;
    }
    return db;
}

std::string StatementText(const DbStatement& statement) {
    std::string out;
    size_t next = 0;
    for (char c : statement.sql) {
        if (c != '?' || next >= statement.params.size()) {
            out += c;
            continue;
        }
        const DbValue& v = statement.params[next++];
        switch (v.kind()) {
        case DbValue::Kind::Null:
            out += "NULL";
            break;
        case DbValue::Kind::Bool:
            out += v.integer() ? "TRUE" : "FALSE";
            break;
        case DbValue::Kind::Integer:
            out += std::to_string(v.integer());
            break;
        case DbValue::Kind::Real: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%g", v.real());
            out += buf;
            break;
        }
        case DbValue::Kind::Text:
            out += "'" + v.utf8() + "'";
            break;
        }
    }
    return out;
}

void ShowStatementFailure(const DbError& e, const DbStatement& statement, FailureBoxes boxes) {
    ShowMessage(e.description.empty() ? "The statement failed (" + std::to_string(e.code) + ")."
                                      : e.description,
                MsgIcon::Exclamation);
    if (boxes == FailureBoxes::DescriptionAndStatement)
        ShowMessage(StatementText(statement), MsgIcon::Exclamation);
}

bool RunStatements(SettingsDatabase& db, const std::vector<DbStatement>& statements, FailureBoxes boxes) {
    DbBatchFailure failure;
    if (ExecuteInTransaction(db, statements, &failure)) return true;
    static const DbStatement kNone;
    ShowStatementFailure(failure.error, failure.index < statements.size() ? statements[failure.index] : kNone,
                         boxes);
    return false;
}

std::string NarrowColumn(const DbRecordset& rs, int col, size_t bufferSize) {
    std::string s = rs.Ansi(col);
    if (bufferSize > 0 && s.size() > bufferSize - 1) s.resize(bufferSize - 1);
    return s;
}

int32_t WholeNumber(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r')))
        ++p;
    if (p < text.size() && text[p] == '+') ++p;
    double v = 0;
    if (std::from_chars(text.data() + p, text.data() + text.size(), v).ec != std::errc()) return 0;
    if (std::isnan(v)) return 0;
    if (!(v > -2147483649.0)) return INT32_MIN;
    if (!(v < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(std::trunc(v));
}

} // namespace quarn
