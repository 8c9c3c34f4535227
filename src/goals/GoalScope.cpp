#include "goals/GoalScope.h"

#include <cstdio>

#include "goals/InputParsers.h"
#include "platform/CText.h"

namespace quarn {

std::string ScopeValueMessage(std::string_view text, int type, bool emptinessChecks, bool referrerTableEmpty) {
    if (emptinessChecks && type <= kCostUrlSegment && text.empty())
        return "You must enter an amount or a variable name in the value field";
    if (emptinessChecks && type == kCostPerReferrer && referrerTableEmpty)
        return "You must define a cost for at least one referrer from the combo box";
    if (type != kCostFixAmount && text.find('=') != std::string_view::npos)
        return "No equal sign is allowed, you must enter the variable's name only";
    if (type == kCostFixAmount && text.find_first_not_of("0123456789.,") != std::string_view::npos)
        return "The cost should be an integer or a decimal only";
    return {};
}

bool MoneyToHundredths(std::string_view text, std::int32_t& hundredths) {
    // Read as decimal digits, never through a binary fraction: 0.29 is 29, not 28.
    std::int64_t units = 0;
    int decimals = 0;   // digits read after the point
    bool point = false, digits = false;
    int roundDigit = 0; // the first digit after the hundredths
    for (char c : text) {
        if (c == '.' || c == ',') {
            if (point) return false;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!point) {
                units = units * 10 + (c - '0');
                if (units > 21474835) return false;
            } else if (decimals < 2) {
                units = units * 10 + (c - '0');
                ++decimals;
            } else if (decimals == 2) {
                roundDigit = c - '0';
                ++decimals;
            }
        } else {
            return false;
        }
    }
    if (!digits) return false;
    for (; decimals < 2; ++decimals) units *= 10;
    if (roundDigit >= 5) ++units;
    hundredths = static_cast<std::int32_t>(units);
    return true;
}

std::string HundredthsText(std::int32_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%2.2d", hundredths / 100, hundredths % 100);
    return text;
}

namespace {

// A digits-only count: empty gives fallback.
std::int32_t CountOf(const std::string& text, std::int32_t fallback) {
    return text.empty() ? fallback : CAtoi(text);
}

} // namespace

bool BuildScopeValues(const ScopeInputs& in, const ScopeValues& given, ScopeValues& out, bool& changed,
                      std::string& message) {
    message.clear();
    ScopeValues v = given;
    if (in.firstDate.empty() && in.lastDate.empty()) {
        v.firstVisitStart = v.firstVisitEnd = -1;
    } else {
        std::int32_t first = 0, last = 0;
        if (in.firstDate.empty()) message = "You must enter a starting date in the first box";
        else if (!ParseDateYMD(in.firstDate, first)) message = in.firstDate + " is not a valid date (YYYY/MM/DD)";
        else if (in.lastDate.empty()) message = "You must enter the final date in the second box";
        else if (!ParseDateYMD(in.lastDate, last)) message = in.lastDate + " is not a valid date (YYYY/MM/DD)";
        else if (last < first) message = "first date must be smaller or equal than second date";
        if (!message.empty()) return false;
        v.firstVisitStart = first;
        v.firstVisitEnd = last;
    }
    v.matchCount = CountOf(in.matchCount, 1);
    v.delay = CountOf(in.delay, -1);
    v.costBasis = static_cast<std::int16_t>(in.costBasis);
    v.referrerCosts = in.referrerCosts;
    if (in.costBasis != kCostNone) {
        v.costValueType = static_cast<std::int16_t>(in.costValueType);
        v.revenueType = static_cast<std::int16_t>(in.revenueType);
        message = ScopeValueMessage(in.costText, in.costValueType, true, in.referrerCosts.empty());
        if (message.empty()) message = ScopeValueMessage(in.revenueText, in.revenueType, true, false);
        if (!message.empty()) return false;
        std::int32_t hundredths = 0;
        if (in.costValueType == kCostFixAmount) {
            if (!MoneyToHundredths(in.costText, hundredths)) {
                message = "The cost should be an integer or a decimal only";
                return false;
            }
            v.costValue = hundredths / 100.0;
        } else if (in.costValueType == kCostUrlSegment) {
            v.costVariable = in.costText;
        }
        if (in.revenueType == kCostFixAmount) {
            if (!MoneyToHundredths(in.revenueText, hundredths)) {
                message = "The cost should be an integer or a decimal only";
                return false;
            }
            v.revenueValue = hundredths / 100.0;
        } else {
            v.revenueVariable = in.revenueText;
        }
    }
    changed = !(v == given);
    out = std::move(v);
    message.clear();
    return true;
}

} // namespace quarn
