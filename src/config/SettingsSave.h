// The steps every loader and saver of the settings databases shares: re-opening the document's
// database object, closing, and running a list of statements as one transaction with the
// failure boxes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SettingsDatabase.h"

namespace quarn {

// Which boxes a failed statement shows: its description, and optionally its text.
enum class FailureBoxes { Description, DescriptionAndStatement };

// Re-opens db on file: false without a message when db is null; on an open failure the
// error box and false (db stays, closed).
bool ReopenDatabase(SettingsDatabase* db, const std::filesystem::path& file);
// Opens an own database object; null after the error box when it fails.
std::unique_ptr<SettingsDatabase> OpenOwnDatabase(const std::filesystem::path& file);

// Runs the statements in one transaction. On a failure: rolls back (the tables keep their
// old rows), shows the boxes, returns false.
bool RunStatements(SettingsDatabase& db, const std::vector<DbStatement>& statements, FailureBoxes boxes);
// Shows the boxes of a failed statement.
void ShowStatementFailure(const DbError& e, const DbStatement& statement, FailureBoxes boxes);
// The statement as text for the statement box, each '?' replaced by its value.
std::string StatementText(const DbStatement& statement);

// Reads a column into a narrow (Windows-1252) text that fits a buffer of bufferSize bytes
// with its terminator: longer values are cut to bufferSize - 1 bytes.
std::string NarrowColumn(const DbRecordset& rs, int col, size_t bufferSize);

// The whole number a value's text stands for, cut toward zero: "42" is 42, and the
// floating-point text of a numeric column, "-1.100000e+01", is -11 (where atoi would stop at
// the first digit). A text that is no number is 0.
int32_t WholeNumber(std::string_view text);

} // namespace quarn
