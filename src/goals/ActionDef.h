// One conversion goal as the document keeps it (an [Actions] row and its prototype), and the
// document's goal members that the goal loader fills.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "goals/Action.h"

namespace quarn {

// [COST_REFERERS] rows with this action id are referrers marked in a referrer report.
inline constexpr std::int32_t kMarkedReferrerActionId = 6000;

// Report column codes of goal columns: kGoalColumnBase + id, kCumulGoalColumnBase + id for
// the multi-session column.
inline constexpr int kGoalColumnBase = 0x2000;
inline constexpr int kCumulGoalColumnBase = 0x6000;

struct ActionDef {
    // The prototype; copies share it, the goal list's entry is the one that counts.
    std::shared_ptr<Action> evaluator;
    std::string shortDescription; // the goal's column header, as typed
    std::string longDescription;
    std::string target_text;
    std::int32_t id = 0;
    bool stored = false;
    bool deleted = false;
    bool modified = false;
    std::int32_t date1 = -1; // first-visit period, calendar seconds; -1 none
    std::int32_t date2 = -1;
    std::int32_t delay = -1;
    std::int32_t nb_times = 1;
    std::int16_t typicalReport = -1;
    std::int16_t cost_type1 = 0; // 0 none, 1 per click, 2 per visitor
    std::int16_t cost_type2 = 0; // 2: fixed amount per referrer (referrerCosts)
    std::string value_variable_cost;
    double value_cost = 0;
    std::int16_t revenue_type = 0;
    std::string value_variable_revenue;
    double value_revenue = 0;
    bool b_percent = true;
    std::map<std::string, std::int32_t> referrerCosts; // referrer -> cost in hundredths

    // A copy without the prototype (the multi-session map keeps these).
    ActionDef WithoutPrototype() const {
        ActionDef copy = *this;
        copy.evaluator.reset();
        return copy;
    }
};

// How many matches reach the goal: its nb_times within a first-visit scope, else 1.
inline std::int32_t RequiredMatches(const ActionDef& goal) {
    return goal.date1 > 0 && goal.nb_times > 1 ? goal.nb_times : 1;
}

// The document's goal members.
struct GoalState {
    std::vector<ActionDef> goals;                   // [Actions] row order; owns the prototypes
    std::map<std::int32_t, ActionDef> multiSession; // goals with a first-visit period
    std::set<std::string> markedReferrers;          // every referrer text of [COST_REFERERS]
    bool osGoal = false;                            // the last load built a goal of type 19

    const ActionDef* Find(std::int32_t id) const {
        for (const auto& g : goals)
            if (g.id == id) return &g;
        return nullptr;
    }
};

} // namespace quarn
