// A set of conditions on the values of report rows, and the two program-wide arrays of them
// that report tasks point to.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Operator words of AddCondition.
inline constexpr std::string_view kConditionIn = "IN";             // key contains the operand
inline constexpr std::string_view kConditionNotIn = "NOT IN";      // key does not contain it
inline constexpr std::string_view kConditionInclude = "INCLUDE";   // text equals one of these
inline constexpr std::string_view kConditionExclude = "EXCLUDE";   // text equals none of these
inline constexpr std::string_view kConditionContains = "CONTAINS"; // text holds one of these
inline constexpr std::string_view kConditionEqual = "=";
inline constexpr std::string_view kConditionLess = "<";
inline constexpr std::string_view kConditionGreater = ">";

class ReportFilterCondition {
  public:
    ReportFilterCondition() = default;
    virtual ~ReportFilterCondition() = default;

    // Adds one condition. Texts form sets: adding an operand twice changes nothing. A numeric
    // operand is the text's decimal number. false (nothing added) for an unknown operator.
    bool AddCondition(std::string_view op, std::string_view operand);

    // Each kind of condition passes when the set holds none of that kind.
    // Key (a host text): contains one "IN" operand, and no "NOT IN" operand.
    bool MatchesKey(std::string_view key) const;
    // Text: one of the include texts (when any), none of the exclude texts, and then one of
    // the substrings (when any).
    bool MatchesString(std::string_view text) const;
    // Number: every "=", "<" and ">" condition holds.
    bool MatchesInt(std::int64_t value) const;
    bool HasKeyConditions() const { return !keyIn_.empty() || !keyNotIn_.empty(); }
    bool Empty() const;

    // The kind word the scan sets per task (no reader yet).
    void SetKind(std::int32_t kind) { kind_ = kind; }
    std::int32_t Kind() const { return kind_; }

  private:
    std::int32_t kind_ = 0;
    struct Numeric {
        char op;
        std::int64_t value;
        bool operator<(const Numeric& o) const { return op != o.op ? op < o.op : value < o.value; }
    };
    std::set<std::string, std::less<>> keyIn_, keyNotIn_, include_, exclude_, contains_;
    std::set<Numeric> numeric_;
};

// Each array holds this many condition sets.
inline constexpr int kConditionArraySize = 5;

// The referrer-report conditions: five empty sets, made at start-up and never freed (null only
// when the allocation failed).
ReportFilterCondition* ReferrerConditions();
// The search-host conditions: five sets; the scan's report set-up fills the first one through
// AddSearchHostConditions.
ReportFilterCondition* SearchHostConditions();
// Adds the "IN" host fragments of the four search services to the first search-host set
// (again and again without effect). false when the array does not exist.
bool AddSearchHostConditions();
// The four host fragments, in order: web search and image search of the first engine, then
// the second and third engines' search hosts.
const std::vector<std::string_view>& SearchHostFragments();

} // namespace quarn
