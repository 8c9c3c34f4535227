// The extended scope and economics of one conversion goal as the "Scope (Actions)" dialog edits
// them: its value rule, money read from typed text and the values its OK leaves for the caller.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quarn {

// Cost basis, cost value type and revenue type positions.
inline constexpr int kCostNone = 0;
inline constexpr int kCostFixAmount = 0;
inline constexpr int kCostUrlSegment = 1;
inline constexpr int kCostPerReferrer = 2;
inline constexpr int kCostVariable = 3;
// The report on external referrers: the only one whose goals may cost per referrer.
inline constexpr std::int16_t kExternalReferrersReport = 21;

inline constexpr const char* kCostPerReferrerReportMessage =
    "This type of cost can only be used in the report dealing with external referrers. The system indicates that "
    "this is not your default choice for the target report. Please choose a fix cost per visitor or per click and "
    "adjust the cost per keyword or per referring site once your log is scanned (you can use the key F5 from the "
    "target report if you did introduce a cumulative action)";

// The values the dialog edits.
struct ScopeValues {
    std::int32_t firstVisitStart = -1;  // calendar seconds; -1: no extended scope
    std::int32_t firstVisitEnd = -1;
    std::int32_t matchCount = 1;
    std::int32_t delay = -1;            // days; -1 or 0: none
    std::int16_t targetReport = -1;
    std::int16_t costBasis = 0;         // 0 none, 1 per click, 2 per visitor
    std::int16_t costValueType = 0;     // 0 fix, 1 url segment, 2 per referrer, 3 variable
    std::string costVariable;
    double costValue = 0;
    std::map<std::string, std::int32_t> referrerCosts;  // referrer -> cost in hundredths
    std::int16_t revenueType = 0;       // 0 fix, 1 url segment
    std::string revenueVariable;
    double revenueValue = 0;
    bool operator==(const ScopeValues&) const = default;
};

// The value rule of a value field's text for its type: empty when valid, else the message.
// emptinessChecks: also refuses an empty amount or variable and, for type 2, an empty table.
std::string ScopeValueMessage(std::string_view text, int type, bool emptinessChecks, bool referrerTableEmpty);

// An amount typed as decimal text ("12.349", "0,29") in hundredths, rounded half up; false
// when the text is no amount.
bool MoneyToHundredths(std::string_view text, std::int32_t& hundredths);
// A cost in hundredths as listed ("0.29").
std::string HundredthsText(std::int32_t hundredths);

// What the controls hold when OK is pressed (8-bit texts).
struct ScopeInputs {
    std::string firstDate;
    std::string lastDate;
    std::string matchCount;
    std::string delay;
    int costBasis = 0;
    int costValueType = 0;
    std::string costText;
    int revenueType = 0;
    std::string revenueText;
    std::map<std::string, std::int32_t> referrerCosts;  // the dialog's edited copy
};

// The OK step: the values built from the inputs over the given ones and whether they differ
// from them; false with the message that keeps the dialog open.
bool BuildScopeValues(const ScopeInputs& inputs, const ScopeValues& given, ScopeValues& out, bool& changed,
                      std::string& message);

} // namespace quarn
