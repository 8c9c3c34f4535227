// The report field-type catalogue: column name, type word and width of every report column kind
// (ReportFieldCode), with the goal columns 0x2000 + n and their cumulative columns 0x6000 + m.
#pragma once

#include <cstdint>
#include <string>

namespace quarn {

// A report column kind: plain codes 0 to 251 (with gaps); see the catalogue.
using ReportFieldCode = std::int32_t;

constexpr ReportFieldCode kNoReportField = -1;
constexpr ReportFieldCode kGoalFieldBit = 0x2000;       // 0x2000 | n: the column of goal n
constexpr ReportFieldCode kCumulativeGoalBits = 0x6000; // 0x6000 | m: goal m's cumulative column

// Fills name, type word ("numeric", "numericShort", "double" or "varchar(N)") and width for a
// code; unlisted codes give "NULL", an empty type word and width 0. Codes 208 to 248 have no
// name: name is left as the caller gave it. Width is set to 0 first. Never fails. The three
// character-set dependent columns (3, 66, 67) use `unicode`.
void GetFieldSqlType(ReportFieldCode code, std::string& name, std::string& typeWord, std::int32_t& width,
                     bool unicode);
// The same, reading the program-wide Unicode switch (CurrentSite().unicodeCharset) now.
void GetFieldSqlType(ReportFieldCode code, std::string& name, std::string& typeWord, std::int32_t& width);

inline bool IsGoalFieldCode(ReportFieldCode code) { return code != -1 && (code & kGoalFieldBit) != 0; }
inline bool IsCumulativeGoalFieldCode(ReportFieldCode code) {
    return code != -1 && (code & kCumulativeGoalBits) == kCumulativeGoalBits;
}

} // namespace quarn
