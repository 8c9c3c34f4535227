// Load and save of the project's conversion goals ([Actions]) and of the costs per referrer
// and marked referrers ([COST_REFERERS]); the conversion-goals command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "config/ProjectDatabase.h"
#include "config/SearchEngineDef.h"
#include "goals/ActionDef.h"

namespace quarn {

class GoalZoneSource;

// What the goal operations use of the document besides its goal members.
struct GoalProject {
    DatabaseSlot* db = nullptr;               // the document's database object
    std::filesystem::path path;               // the project database
    ReportDefinitionMap* reports = nullptr;   // goal columns are read and renamed here
    bool monthlyCumulative = false;
    const std::vector<SearchEngineDef>* engines = nullptr;  // for type 14
    const GoalZoneSource* zones = nullptr;                  // for type 9
};

// Referrer text -> (cost in hundredths, action id), rows of one referrer in table order.
using CostReferers = std::multimap<std::string, std::pair<std::int32_t, std::int32_t>>;

// CDaoViewDoc::LoadCostReferers on an open database. A missing table is created; false
// (after "Cannot create table COST_REFERERS") when that fails too.
bool LoadCostReferers(SettingsDatabase& db, CostReferers& out);

// The prototype of a goal row; null for a type without a goal class. osGoal becomes true
// for type 19.
std::unique_ptr<Action> BuildGoalPrototype(std::int32_t type, const ActionDef& def,
                                           std::string_view operand, const GoalProject& project,
                                           bool& osGoal);

// The member ids of a combined goal's target: "12,7,x,9" gives 12 and 7; "12,,7" 12, 0, 7.
std::vector<std::int32_t> ParseMemberIds(std::string_view target);

// CDaoViewDoc::LoadActions: 1 when read; 0 without a database object, when it cannot be
// opened (state unchanged) or after a database error (the object is released, the goals read
// so far stay, combined goals are not linked).
int LoadActions(GoalProject& project, GoalState& state);

// SaveAction modes.
inline constexpr int kSaveInsert = 0;
inline constexpr int kSaveUpdate = 1;
inline constexpr int kSaveDelete = 2;

// CDaoViewDoc::SaveAction: writes one goal (all its statements in one transaction; a failure
// shows the description and keeps the old rows). 1 when attempted, 0 without a database
// object or when it cannot be opened. Updates the multi-session map and, on update, the
// goal's column headers in project.reports.
int SaveAction(GoalProject& project, GoalState& state, const ActionDef& def, int mode);

// CDaoViewDoc::SaveCostReferers: marks and unmarks referrers, then reloads the goals.
// Unmarking removes the mark only; goal costs for that referrer stay.
int SaveCostReferers(GoalProject& project, GoalState& state, const std::set<std::string>& marked,
                     const std::set<std::string>& unmarked);

// The conversion-goals dialog as the command uses it (the Qt dialog implements it).
class GoalsDialog {
public:
    virtual ~GoalsDialog() = default;
    // Edits goals in place: adds entries (stored false), sets modified and deleted, may create
    // and drop prototypes of unsaved goals. preselectId: a goal id, or 0. True when the user
    // ended with Cancel/Exit.
    virtual bool Run(std::vector<ActionDef>& goals, std::int32_t preselectId) = 0;
};

// CDaoViewDoc::OnGlobalActions: saves what the dialog changed, or reloads the goals after
// Cancel/Exit and, after the message, when the database is read-only. Returns 0.
int OnGlobalActions(GoalProject& project, GoalState& state, GoalsDialog& dialog,
                    std::int32_t preselectId);

} // namespace quarn
