#include "platform/SettingsDatabase.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include "platform/Ansi.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

DbError ErrorOf(sqlite3* db, int rc) {
    DbError e;
    e.code = db ? sqlite3_extended_errcode(db) : rc;
    e.description = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (e.code == 0) e.code = rc;
    return e;
}

[[noreturn]] void Throw(sqlite3* db, int rc) { throw DbException(ErrorOf(db, rc)); }

void BindAll(sqlite3* db, sqlite3_stmt* stmt, const DbParams& params) {
    const int places = sqlite3_bind_parameter_count(stmt);
    if (static_cast<int>(params.size()) != places) {
        DbError e;
        e.code = SQLITE_RANGE;
        e.description =
            "Statement expects " + std::to_string(places) + " values, got " + std::to_string(params.size());
        throw DbException(e);
    }
    for (int i = 0; i < places; ++i) {
        const DbValue& v = params[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.kind()) {
        case DbValue::Kind::Null:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case DbValue::Kind::Integer:
        case DbValue::Kind::Bool:
            rc = sqlite3_bind_int64(stmt, i + 1, v.integer());
            break;
        case DbValue::Kind::Real:
            rc = sqlite3_bind_double(stmt, i + 1, v.real());
            break;
        case DbValue::Kind::Text:
            rc = sqlite3_bind_text(stmt, i + 1, v.utf8().data(), static_cast<int>(v.utf8().size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) Throw(db, rc);
    }
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Prepares the first statement of sql; rest receives what follows it.
void Prepare(sqlite3* db, std::string_view sql, Stmt& st, std::string_view* rest = nullptr) {
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st.s, &tail);
    if (rc != SQLITE_OK) Throw(db, rc);
    if (rest) *rest = tail ? std::string_view(tail, sql.data() + sql.size() - tail) : std::string_view();
}

// The column kinds the declared types of the settings tables stand for.
enum class ColKind { ByStorage, Bool, Short, Long, Byte, Real, Currency, Date, Text, Binary };

ColKind KindOfDecl(const char* decl) {
    if (!decl) return ColKind::ByStorage;
    std::string d = ToUpperAscii(decl);
    const size_t paren = d.find('(');
    if (paren != std::string::npos) d.resize(paren);
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (d == n) return true;
        return false;
    };
    if (is({"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN", "BOOL"})) return ColKind::Bool;
    if (is({"SHORT", "SMALLINT", "INTEGER2"})) return ColKind::Short;
    if (is({"BYTE", "TINYINT", "INTEGER1"})) return ColKind::Byte;
    // In Jet's DDL INTEGER is the 32-bit Long.
    if (is({"LONG", "INT", "INTEGER", "INTEGER4", "COUNTER", "AUTOINCREMENT"})) return ColKind::Long;
    if (is({"DOUBLE", "FLOAT", "FLOAT8", "REAL", "SINGLE", "FLOAT4", "NUMBER", "NUMERIC"}))
        return ColKind::Real;
    if (is({"CURRENCY", "MONEY"})) return ColKind::Currency;
    if (is({"DATETIME", "DATE", "TIME", "TIMESTAMP"})) return ColKind::Date;
    if (is({"BINARY", "VARBINARY", "LONGBINARY", "IMAGE", "OLEOBJECT", "GENERAL", "BLOB"}))
        return ColKind::Binary;
    return ColKind::Text;
}

// "%e" and "%.4f" as the C locale writes them, whatever locale the process runs in (the Qt
// application takes the user's, which may write a decimal comma that no reader here parses).
std::string Scientific(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    return std::string(buf, r.ptr);
}
std::string Fixed4(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    return std::string(buf, r.ptr);
}

// "%m %d %y" of a date stored as ISO text or as an automation date (days since 1899-12-30).
std::string DateText(sqlite3_stmt* stmt, int col) {
    int y = 0, m = 0, d = 0;
    if (sqlite3_column_type(stmt, col) == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        if (std::sscanf(t, "%d-%d-%d", &y, &m, &d) != 3) return "Invalid DateTime";
    } else {
        const double days = sqlite3_column_double(stmt, col);
        if (!(days > -657435.0 && days < 2958466.0)) return "Invalid DateTime";
        // Civil date from a day count (days since 1970-01-01).
        long long z = static_cast<long long>(std::floor(days)) - 25569 + 719468;
        const long long era = (z >= 0 ? z : z - 146096) / 146097;
        const long long doe = z - era * 146097;
        const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long long mp = (5 * doy + 2) / 153;
        d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        y = static_cast<int>(yoe + era * 400 + (m <= 2));
    }
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 100 || y > 9999) return "Invalid DateTime";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d %02d %02d", m, d, y % 100);
    return buf;
}

std::string ValueText(sqlite3_stmt* stmt, int col) {
    const int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_NULL) return "NULL";
    const ColKind kind = KindOfDecl(sqlite3_column_decltype(stmt, col));
    if (type == SQLITE_TEXT && kind != ColKind::Date)
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
    if (type == SQLITE_BLOB) return "Array of VT_UI1";
    const bool isInt = type == SQLITE_INTEGER;
    const long long i = sqlite3_column_int64(stmt, col);
    const double r = sqlite3_column_double(stmt, col);
    switch (kind) {
    case ColKind::Bool:
        return (isInt ? i != 0 : r != 0) ? "TRUE" : "FALSE";
    case ColKind::Short:
        return std::to_string(static_cast<int16_t>(isInt ? i : static_cast<long long>(r)));
    case ColKind::Long:
        return std::to_string(static_cast<int32_t>(isInt ? i : static_cast<long long>(r)));
    case ColKind::Byte: {
        char buf[8];
        std::snprintf(
            buf, sizeof buf, "0x%02hX",
            static_cast<unsigned short>(static_cast<uint8_t>(isInt ? i : static_cast<long long>(r))));
        return buf;
    }
    case ColKind::Real:
        return Scientific(r);
    case ColKind::Currency:
        return Fixed4(r);
    case ColKind::Date:
        return DateText(stmt, col);
    case ColKind::Binary:
        return "Array of VT_UI1";
    case ColKind::Text:
    case ColKind::ByStorage:
        break;
    }
    if (isInt) return std::to_string(static_cast<int32_t>(i));
    return Scientific(r);
}

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const DbError&)>& HelpHook() {
    static std::function<void(const DbError&)> hook;
    return hook;
}

} // namespace

// ---- DbValue -------------------------------------------------------------------------

DbValue::DbValue(std::string_view ansi) : kind_(Kind::Text), text_(AnsiToUtf8(ansi)) {}
DbValue::DbValue(std::u16string_view wide) : kind_(Kind::Text), text_(Utf16ToUtf8(wide)) {}

DbValue DbValue::Utf8(std::string utf8) {
    DbValue v;
    v.kind_ = Kind::Text;
    v.text_ = std::move(utf8);
    return v;
}

// ---- DbRecordset ---------------------------------------------------------------------

DbRecordset::DbRecordset(SettingsDatabase& db, std::string_view sql, const DbParams& params)
    : db_(db.handle()) {
    if (!db_) throw DbException({"Object invalid or no longer set.", kDbErrNotOpen, true});
    Stmt st;
    Prepare(db_, sql, st);
    if (!st.s) throw DbException({"Empty query", SQLITE_MISUSE, true});
    BindAll(db_, st.s, params);
    stmt_ = st.s;
    st.s = nullptr;
    try {
        MoveNext();
    } catch (...) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw;
    }
}

DbRecordset::~DbRecordset() { sqlite3_finalize(stmt_); }

void DbRecordset::MoveNext() {
    if (!stmt_) {
        eof_ = true;
        return;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        eof_ = false;
    } else if (rc == SQLITE_DONE) {
        eof_ = true;
    } else {
        eof_ = true;
        Throw(db_, rc);
    }
}

int DbRecordset::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

void DbRecordset::Check(int col) const {
    if (eof_) throw DbException({"No current record.", kDbErrNoCurrentRow, true});
    if (col < 0 || col >= ColumnCount())
        throw DbException({"Item not found in this collection (column " + std::to_string(col) + ").",
                           kDbErrNoSuchColumn, true});
}

std::string DbRecordset::Utf8(int col) const {
    Check(col);
    return ValueText(stmt_, col);
}
std::u16string DbRecordset::Text(int col) const { return Utf8ToUtf16(Utf8(col)); }
std::string DbRecordset::Ansi(int col) const { return Utf8ToAnsi(Utf8(col)); }
bool DbRecordset::Flag(int col) const { return Utf8(col) != "FALSE"; }
int32_t DbRecordset::Int(int col) const { return CAtoi(Utf8(col)); }
long DbRecordset::Long(int col) const { return CAtol(Utf8(col)); }

double DbRecordset::Double(int col) const {
    // atof in the C locale: the longest leading number, 0 when there is none.
    const std::string t = Utf8(col);
    size_t p = 0;
    while (p < t.size() && (t[p] == ' ' || (t[p] >= '\t' && t[p] <= '\r')))
        ++p;
    const char* b = t.data() + p;
    const char* e = t.data() + t.size();
    if (b < e && *b == '+') ++b;
    double v = 0;
    auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc()) return 0;
    return v;
}

bool DbRecordset::IsNull(int col) const {
    Check(col);
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

// ---- SettingsDatabase ----------------------------------------------------------------

SettingsDatabase::~SettingsDatabase() { Close(); }

void SettingsDatabase::Open(const std::filesystem::path& path, bool create, bool readOnly) {
    Close();
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!exists && !create) {
        throw DbException({"Could not find file '" + path.string() + "'.", SQLITE_CANTOPEN, true});
    }
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (exists && (readOnly || ::access(path.c_str(), W_OK) != 0)) flags = SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        DbError e = ErrorOf(db, rc);
        e.description += " ('" + path.string() + "')";
        sqlite3_close(db);
        throw DbException(e);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // Reject a file that is not a database now rather than at the first read.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        DbError e = ErrorOf(db, rc);
        e.description += " ('" + path.string() + "')";
        sqlite3_close(db);
        throw DbException(e);
    }
    db_ = db;
    path_ = path;
}

void SettingsDatabase::OpenToBuild(const std::filesystem::path& path) {
    Open(path, true);
    const int rc =
        sqlite3_exec(db_, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        DbError e = ErrorOf(db_, rc);
        Close();
        throw DbException(e);
    }
}

void SettingsDatabase::Close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool SettingsDatabase::CanUpdate() const { return db_ && sqlite3_db_readonly(db_, "main") == 0; }

void SettingsDatabase::Execute(std::string_view sql, const DbParams& params) {
    if (!db_) throw DbException({"Object invalid or no longer set.", kDbErrNotOpen, true});
    Stmt st;
    Prepare(db_, sql, st);
    if (!st.s) return;
    BindAll(db_, st.s, params);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Throw(db_, rc);
}

void SettingsDatabase::ExecuteScript(std::string_view sql) {
    if (!db_) throw DbException({"Object invalid or no longer set.", kDbErrNotOpen, true});
    const std::string text(sql);
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        DbError e = ErrorOf(db_, rc);
        if (msg) e.description = msg;
        sqlite3_free(msg);
        throw DbException(e);
    }
}

bool SettingsDatabase::TryExecute(std::string_view sql, const DbParams& params, DbError* err) {
    try {
        Execute(sql, params);
        return true;
    } catch (const DbException& e) {
        if (err) *err = e.error();
        return false;
    }
}

bool SettingsDatabase::TableExists(std::string_view table) {
    if (!db_) return false;
    DbRecordset rs(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?",
                   {DbValue::Utf8(std::string(table))});
    return !rs.IsEOF();
}

std::vector<std::string> SettingsDatabase::ColumnNames(std::string_view table) {
    std::vector<std::string> names;
    if (!db_) return names;
    DbRecordset rs(*this, "SELECT name FROM pragma_table_info(?) ORDER BY cid",
                   {DbValue::Utf8(std::string(table))});
    for (; !rs.IsEOF(); rs.MoveNext())
        names.push_back(rs.Utf8(0));
    return names;
}

// ---- transactions --------------------------------------------------------------------

DbTransaction::DbTransaction(SettingsDatabase& db) : db_(db) {
    db_.Execute("BEGIN");
    open_ = true;
}

DbTransaction::~DbTransaction() {
    if (open_) db_.TryExecute("ROLLBACK");
}

void DbTransaction::Commit() {
    if (!open_) return;
    db_.Execute("COMMIT");
    open_ = false;
}

void DbTransaction::Rollback() {
    if (!open_) return;
    open_ = false;
    db_.TryExecute("ROLLBACK");
}

bool ExecuteInTransaction(SettingsDatabase& db, const std::vector<DbStatement>& statements,
                          DbBatchFailure* failed) {
    size_t index = 0;
    try {
        DbTransaction tx(db);
        for (; index < statements.size(); ++index)
            db.Execute(statements[index].sql, statements[index].params);
        tx.Commit();
        return true;
    } catch (const DbException& e) {
        if (failed) {
            failed->error = e.error();
            failed->index = index;
        }
        return false;
    }
}

// ---- the error box -------------------------------------------------------------------

void SetDbHelpHook(std::function<void(const DbError&)> hook) {
    std::lock_guard lock(HookMutex());
    HelpHook() = std::move(hook);
}

void ShowDaoException(const DbError& e) {
    if (e.hasInfo) {
        char code[32];
        std::snprintf(code, sizeof code, "%d", e.code);
        const std::string text = e.description + "   (" + code + ")\n\nWould you like to see help?";
        if (AskYesNo(text, MsgIcon::Question)) {
            std::function<void(const DbError&)> hook;
            {
                std::lock_guard lock(HookMutex());
                hook = HelpHook();
            }
            if (hook) hook(e);
        }
        return;
    }
    const uint32_t u = static_cast<uint32_t>(e.code);
    char text[256];
    std::snprintf(text, sizeof text,
                  "ERROR:CDaoException\n\nSCODE_CODE      =%d\nSCODE_FACILITY  =%d\nSCODE_SEVERITY  "
                  "=%d\nResultFromScode =%d\n",
                  static_cast<int>(u & 0xFFFFu), static_cast<int>((u >> 16) & 0x1FFFu), e.code < 0 ? 1 : 0,
                  e.code);
    ShowMessage(text, MsgIcon::Exclamation);
}

std::u16string BoolToText(int16_t v) { return v != 0 ? u"TRUE" : u"FALSE"; }

} // namespace quarn
