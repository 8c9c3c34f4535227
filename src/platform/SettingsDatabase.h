// The settings databases ("conf.mdb", "ReportsDef.mdb", "org.mdb") as SQLite files: open,
// execute with bound values, read rows by column position as text, transactions, the error box.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quarn {

// What the database engine reported. description is UTF-8.
struct DbError {
    std::string description;
    int32_t code = 0;    // SQLite's extended result code, or one of ours below
    bool hasInfo = true; // false: only a bare result code is known (the box then shows it)
};

// Our own codes, kept apart from SQLite's (all below 0x10000 + 0xFF).
inline constexpr int32_t kDbErrNotOpen = 3420;      // "Object invalid or no longer set"
inline constexpr int32_t kDbErrNoSuchColumn = 3265; // "Item not found in this collection"
inline constexpr int32_t kDbErrNoCurrentRow = 3021; // "No current record"

class DbException : public QuarnError {
  public:
    explicit DbException(DbError e) : QuarnError(e.description), error_(std::move(e)) {}
    const DbError& error() const { return error_; }

  private:
    DbError error_;
};

// One value handed to a statement; always bound, never pasted into SQL text.
class DbValue {
  public:
    enum class Kind { Null, Integer, Real, Text, Bool };
    DbValue() = default; // NULL
    DbValue(int v) : kind_(Kind::Integer), int_(v) {}
    DbValue(long v) : kind_(Kind::Integer), int_(v) {}
    DbValue(long long v) : kind_(Kind::Integer), int_(v) {}
    DbValue(unsigned v) : kind_(Kind::Integer), int_(v) {}
    DbValue(unsigned long v) : kind_(Kind::Integer), int_(static_cast<long long>(v)) {}
    DbValue(double v) : kind_(Kind::Real), real_(v) {}
    DbValue(bool v) : kind_(Kind::Bool), int_(v ? 1 : 0) {}
    // 8-bit text in the ANSI code page (Windows-1252): stored as UTF-8.
    DbValue(std::string_view ansi);
    DbValue(const std::string& ansi) : DbValue(std::string_view(ansi)) {}
    DbValue(const char* ansi) : DbValue(std::string_view(ansi)) {}
    // Wide text: stored as UTF-8.
    DbValue(std::u16string_view wide);
    DbValue(const std::u16string& wide) : DbValue(std::u16string_view(wide)) {}
    DbValue(const char16_t* wide) : DbValue(std::u16string_view(wide)) {}
    static DbValue Utf8(std::string utf8);
    static DbValue Null() { return DbValue(); }

    Kind kind() const { return kind_; }
    long long integer() const { return int_; }
    double real() const { return real_; }
    const std::string& utf8() const { return text_; }

  private:
    Kind kind_ = Kind::Null;
    long long int_ = 0;
    double real_ = 0;
    std::string text_;
};

using DbParams = std::vector<DbValue>;

class SettingsDatabase;

// A read over one SELECT, row by row. Column values read as the Jet value-to-text
// conversion gives them: null "NULL", Yes/No "TRUE"/"FALSE", Long "%d", Integer "%hd",
// Byte "0x%02hX", Double/Single "%e", Currency "%.4f", Date "%m %d %y", text as it is,
// binary "Array of VT_UI1". The declared column type decides (BIT/YESNO/BOOLEAN, SHORT/
// SMALLINT, BYTE/TINYINT, DOUBLE/REAL/FLOAT/SINGLE, CURRENCY/MONEY, DATETIME/DATE; anything
// else by SQLite's storage class). Numbers are formatted and parsed in the C locale.
class DbRecordset {
  public:
    // Prepares and runs the select; throws DbException when it fails (missing table...).
    DbRecordset(SettingsDatabase& db, std::string_view sql, const DbParams& params = {});
    ~DbRecordset();
    DbRecordset(const DbRecordset&) = delete;
    DbRecordset& operator=(const DbRecordset&) = delete;

    bool IsEOF() const { return eof_; }
    void MoveNext(); // throws DbException
    int ColumnCount() const;

    // Every getter throws DbException (kDbErrNoSuchColumn, naming the position) when col
    // is past the end of the row, or kDbErrNoCurrentRow at the end.
    std::u16string Text(int col) const; // VariantToText
    std::string Ansi(int col) const;    // Text, then to Windows-1252
    std::string Utf8(int col) const;    // Text as UTF-8
    bool Flag(int col) const;           // true unless the text is exactly "FALSE"
    int32_t Int(int col) const;         // atoi of the text ("NULL" and words give 0)
    long Long(int col) const;           // atol of the text
    double Double(int col) const;       // atof of the text (C locale)
    bool IsNull(int col) const;

  private:
    void Check(int col) const;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    bool eof_ = true;
};

class SettingsDatabase {
  public:
    SettingsDatabase() = default;
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    // Opens the file read-write (read-only when the file or its folder cannot be written, or
    // when readOnly is set). A missing file is an error unless create is true. Throws DbException.
    void Open(const std::filesystem::path& path, bool create = false, bool readOnly = false);
    // Creates a file that is built whole before CommitReplacement moves it over its final name
    // (flushing it then): until then no write is flushed and the rollback journal stays in
    // memory, as a failure discards the file anyway. Throws DbException.
    void OpenToBuild(const std::filesystem::path& path);
    void Close(); // no-op when closed
    bool IsOpen() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }
    // False when the file is open read-only (savers then write nothing).
    bool CanUpdate() const;

    // Runs one statement with bound values (?1 or ?); throws DbException.
    void Execute(std::string_view sql, const DbParams& params = {});
    // Runs several ';'-separated statements without values (schema scripts).
    void ExecuteScript(std::string_view sql);
    // Runs one statement; on failure returns false and fills *err (when given).
    bool TryExecute(std::string_view sql, const DbParams& params = {}, DbError* err = nullptr);

    bool TableExists(std::string_view table);
    std::vector<std::string> ColumnNames(std::string_view table); // declared order

    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
};

// Begins a transaction; rolls it back on destruction unless Commit() ran. Throws DbException.
class DbTransaction {
  public:
    explicit DbTransaction(SettingsDatabase& db);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    void Commit();
    void Rollback();

  private:
    SettingsDatabase& db_;
    bool open_ = false;
};

// One statement of a list save: its SQL with '?' places and the values bound to them.
struct DbStatement {
    std::string sql;
    DbParams params;
};

// Runs the statements in order inside one transaction. On the first failure rolls back
// (the table keeps its old rows), fills *failed with the error and the index of the failed
// statement, and returns false. Nothing is shown.
struct DbBatchFailure {
    DbError error;
    size_t index = 0;
};
bool ExecuteInTransaction(SettingsDatabase& db, const std::vector<DbStatement>& statements,
                          DbBatchFailure* failed = nullptr);

// The database error box. With error information: "%s   (%d)\n\nWould you like to see
// help?" as a Yes/No question (Yes calls the help hook when one is set); without:
// the result-code box. Never passes the error on.
void ShowDaoException(const DbError& e);
// The help the error box opens on Yes (the UI installs it; none by default).
void SetDbHelpHook(std::function<void(const DbError&)> hook);

// A Yes/No value as the conversion gives it: "TRUE" for non-zero, "FALSE" for zero.
std::u16string BoolToText(int16_t v);

} // namespace quarn
