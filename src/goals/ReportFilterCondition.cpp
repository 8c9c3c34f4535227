#include "goals/ReportFilterCondition.h"

#include <new>

#include "platform/AsciiText.h"

namespace quarn {

bool ReportFilterCondition::AddCondition(std::string_view op, std::string_view operand) {
    if (op == kConditionIn) {
        keyIn_.emplace(operand);
    } else if (op == kConditionNotIn) {
        keyNotIn_.emplace(operand);
    } else if (op == kConditionInclude) {
        include_.emplace(operand);
    } else if (op == kConditionExclude) {
        exclude_.emplace(operand);
    } else if (op == kConditionContains) {
        contains_.emplace(operand);
    } else if (op == kConditionEqual || op == kConditionLess || op == kConditionGreater) {
        numeric_.insert({op[0], static_cast<std::int64_t>(CAtol(operand))});
    } else {
        return false;
    }
    return true;
}

bool ReportFilterCondition::MatchesKey(std::string_view key) const {
    for (const auto& fragment : keyNotIn_)
        if (key.find(fragment) != std::string_view::npos) return false;
    if (keyIn_.empty()) return true;
    for (const auto& fragment : keyIn_)
        if (key.find(fragment) != std::string_view::npos) return true;
    return false;
}

bool ReportFilterCondition::MatchesString(std::string_view text) const {
    if (!include_.empty() && include_.find(text) == include_.end()) return false;
    if (exclude_.find(text) != exclude_.end()) return false;
    if (contains_.empty()) return true;
    for (const auto& part : contains_)
        if (text.find(part) != std::string_view::npos) return true;
    return false;
}

bool ReportFilterCondition::MatchesInt(std::int64_t value) const {
    for (const Numeric& c : numeric_) {
        const bool ok = c.op == '=' ? value == c.value : c.op == '<' ? value < c.value : value > c.value;
        if (!ok) return false;
    }
    return true;
}

bool ReportFilterCondition::Empty() const {
    return keyIn_.empty() && keyNotIn_.empty() && include_.empty() && exclude_.empty() && contains_.empty() &&
           numeric_.empty();
}

namespace {

// One allocation each, made during static initialisation and kept for the process.
ReportFilterCondition* const g_referrerConditions =
    new (std::nothrow) ReportFilterCondition[kConditionArraySize];
ReportFilterCondition* const g_searchHostConditions =
    new (std::nothrow) ReportFilterCondition[kConditionArraySize];

} // namespace

ReportFilterCondition* ReferrerConditions() { return g_referrerConditions; }
ReportFilterCondition* SearchHostConditions() { return g_searchHostConditions; }

const std::vector<std::string_view>& SearchHostFragments() {
    static const std::vector<std::string_view> kFragments = {"www.google.", "images.google.", "search.yahoo.",
                                                             "search.msn."};
    return kFragments;
}

bool AddSearchHostConditions() {
    ReportFilterCondition* hosts = SearchHostConditions();
    if (hosts == nullptr) return false;
    for (std::string_view fragment : SearchHostFragments())
        hosts[0].AddCondition(kConditionIn, fragment);
    return true;
}

} // namespace quarn
