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

// The codes the system's code names; every writer and reader of a cell uses these.
namespace fieldcode {
inline constexpr ReportFieldCode kPagesAccessed = 0;     // NB_PAGES_ACCESSED
inline constexpr ReportFieldCode kPages = 2;             // PAGES
inline constexpr ReportFieldCode kWordSet = 3;           // WORD_SET
inline constexpr ReportFieldCode kEntryPages = 8;        // F_ENTRY_PAGES
inline constexpr ReportFieldCode kFiles = 10;            // FILES
inline constexpr ReportFieldCode kAvgPagesPerVisit = 32; // F_AVG_NB_PAGES_PER_VIS
inline constexpr ReportFieldCode kFrequency = 64;        // F_FREQUENCY
inline constexpr ReportFieldCode kPercent = 65;          // F_PERCENT
inline constexpr ReportFieldCode kPhrase = 66;           // F_PHRASE
inline constexpr ReportFieldCode kWords = 67;            // F_WORDS
inline constexpr ReportFieldCode kTotalHoriz = 73;       // F_TOTAL_HORIZ
inline constexpr ReportFieldCode kOwnerPrimaryKey = 74;  // F_OWNER_PRIMARY_KEY
inline constexpr ReportFieldCode kTotal = 76;            // F_TOTAL
inline constexpr ReportFieldCode kSpiderName = 77;       // F_SPIDER_NAME
inline constexpr ReportFieldCode kKiloBytes = 78;        // F_KB
inline constexpr ReportFieldCode kHits = 79;             // F_NB_HITS
inline constexpr ReportFieldCode kVisitorType = 80;      // F_VISITOR_TYPE
inline constexpr ReportFieldCode kVisits = 81;           // F_NB_VISITS
inline constexpr ReportFieldCode kHour = 82;             // F_HOUR
inline constexpr ReportFieldCode kAvgTimePerVisit = 83;  // F_AVG_TIME_PER_VIS
inline constexpr ReportFieldCode kAvgTimeReferred = 84;  // F_AVG_TIME_REFERED_VIS
inline constexpr ReportFieldCode kCountry = 85;          // F_COUNTRY
inline constexpr ReportFieldCode kBrowser = 86;          // F_BROWSER
inline constexpr ReportFieldCode kDay = 89;              // F_DAY
inline constexpr ReportFieldCode kHiddenLong = 90;       // F_HIDDEN_LONG
inline constexpr ReportFieldCode kEngine1 = 91;          // F_ENGINE1 .. F_ENGINE4 = 91 .. 94
inline constexpr ReportFieldCode kEngine4 = 94;
inline constexpr ReportFieldCode kErrorCode = 99;            // F_ERROR_CODE
inline constexpr ReportFieldCode kReturningVisitor = 100;    // F_RETURNING_VISITOR
inline constexpr ReportFieldCode kUserId = 102;              // F_USER_ID_GEN
inline constexpr ReportFieldCode kIp = 103;                  // F_IP
inline constexpr ReportFieldCode kExplanation = 104;         // F_EXPLANATION
inline constexpr ReportFieldCode kPagesAndErrors = 105;      // F_PAGES_AND_ERRORS
inline constexpr ReportFieldCode kDateTime = 106;            // F_DATE_TIME
inline constexpr ReportFieldCode kDns = 107;                 // F_DNS
inline constexpr ReportFieldCode kUserIdType = 108;          // F_USER_ID_TYPE
inline constexpr ReportFieldCode kNbFiles = 109;             // F_NB_FILES
inline constexpr ReportFieldCode kYesNo = 110;               // F_YES_NO
inline constexpr ReportFieldCode kVisitorTypeCode = 111;     // F_VISITOR_TYPE_CODE
inline constexpr ReportFieldCode kCompleteDownloads = 112;   // F_NB_COMPLETE_DOWNLOAD
inline constexpr ReportFieldCode kClickPath = 113;           // F_CLICKPATH
inline constexpr ReportFieldCode kDayOfWeek = 115;           // F_DAY_OF_WEEK
inline constexpr ReportFieldCode kAvgTimeSession = 116;      // F_AVG_TIME_SESS
inline constexpr ReportFieldCode kPercentExitPage = 130;     // F_PERCENT_EXIT_PAGE
inline constexpr ReportFieldCode kUniqueVisitors = 132;      // F_NB_UNIQUE_VIS
inline constexpr ReportFieldCode kAvgNbVisits = 133;         // F_AVG_NB_VISITS
inline constexpr ReportFieldCode kCustomField = 134;         // F_CUSTOM_FIELD
inline constexpr ReportFieldCode kFirstEnginePosition = 200; // F_GOOGLE_COM .. F_RANK_IN_ENGINE = 200 .. 251
inline constexpr ReportFieldCode kRankInEngine = 251;
} // namespace fieldcode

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
