#include "goals/GoalPersistence.h"

#include <charconv>
#include <cstdlib>

#include "config/FieldDescriptionTables.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionComeFromZone.h"
#include "goals/GoalTables.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

// The text's leading decimal real number in the C locale; 0.0 when it holds none.
double TextToReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    std::from_chars(text.data() + i, text.data() + text.size(), value);
    return value;
}
constexpr int kActionColumns = 20;

// A text written as one blank when empty, read back empty when exactly one blank.
std::string BlankForEmpty(const std::string& text) { return text.empty() ? std::string(" ") : text; }
std::string EmptyForBlank(std::string text) { return text == " " ? std::string() : text; }

ActionDef ReadActionRow(const DbRecordset& rs, std::string& operand) {
    ActionDef d;
    d.stored = true;
    d.id = rs.Int(0);
    d.target_text = RowText(rs, 2);
    d.shortDescription = RowText(rs, 4);
    d.longDescription = RowText(rs, 5);
    operand = RowText(rs, 6);
    d.date1 = rs.Int(7);
    d.date2 = rs.Int(8);
    d.delay = rs.Int(9);
    d.nb_times = rs.Int(10);
    d.typicalReport = rs.IsNull(11) ? std::int16_t(-1) : static_cast<std::int16_t>(rs.Int(11));
    d.cost_type1 = static_cast<std::int16_t>(rs.Int(12));
    d.cost_type2 = static_cast<std::int16_t>(rs.Int(13));
    d.value_variable_cost = EmptyForBlank(RowText(rs, 14));
    d.value_cost = rs.Double(15);
    d.revenue_type = static_cast<std::int16_t>(rs.Int(16));
    d.value_variable_revenue = EmptyForBlank(RowText(rs, 17));
    d.value_revenue = rs.Double(18);
    d.b_percent = rs.Ansi(19).starts_with('1');
    return d;
}

void CollectGoalColumnIds(const ReportDefinitionMap* reports, std::set<std::int32_t>& ids, bool& multi) {
    if (reports == nullptr) return;
    for (const auto& [reportId, def] : *reports) {
        for (const auto& column : def.columns) {
            const int code = column.fieldCode;
            if (code == -1 || (code & kGoalColumnBase) == 0) continue;
            int id = code - kGoalColumnBase;
            if (id & 0x4000) {
                multi = true;
                id = code - kCumulGoalColumnBase;
            }
            ids.insert(id);
        }
    }
}

void LinkCombinedGoals(GoalState& state) {
    for (auto& entry : state.goals) {
        if (!entry.evaluator || entry.evaluator->Type() != kActionCombineActions) continue;
        auto& combined = static_cast<ActionCombineActions&>(*entry.evaluator);
        for (std::int32_t memberId : ParseMemberIds(entry.target_text)) {
            for (const auto& member : state.goals) {
                if (member.id != memberId) continue;
                if (member.evaluator) combined.AddChild(*member.evaluator);
                break;
            }
        }
    }
}

// Fails the load: the database is closed, the error shown, the object released.
int FailLoad(DatabaseSlot& slot, const DbError& e) {
    slot->Close();
    ShowDaoException(e);
    slot.reset();
    return 0;
}

} // namespace

bool LoadCostReferers(SettingsDatabase& db, CostReferers& out) {
    out.clear();
    try {
        DbRecordset rs(db, "SELECT * FROM [COST_REFERERS]");
        for (; !rs.IsEOF(); rs.MoveNext())
            out.emplace(RowText(rs, 0), std::make_pair(rs.Int(1), rs.Int(2)));
        return true;
    } catch (const DbException&) {
    }
    if (!out.empty()) return true; // a read that failed part-way keeps its rows
    if (db.TryExecute(kCreateCostReferers)) return true;
    ShowMessage("Cannot create table COST_REFERERS");
    return false;
}

std::vector<std::int32_t> ParseMemberIds(std::string_view target) {
    std::vector<std::int32_t> ids;
    std::string digits;
    bool collecting = false;
    for (char c : target) {
        if (c >= '0' && c <= '9') {
            digits += c;
            collecting = true;
        } else if (c == ',') {
            ids.push_back(CAtoi(digits));
            digits.clear();
            collecting = false;
        } else {
            break;
        }
    }
    if (collecting) ids.push_back(CAtoi(digits));
    return ids;
}

std::unique_ptr<Action> BuildGoalPrototype(std::int32_t type, const ActionDef& def, std::string_view operand,
                                           const GoalProject& project, bool& osGoal) {
    std::unique_ptr<Action> goal;
    bool option = false;
    const std::string& target = def.target_text;
    switch (type) {
    case kActionVisitPage:
        goal = std::make_unique<ActionVisitPage>(target, def.id, ActionVisitPage::kDeriveMode);
        option = true;
        break;
    case kActionBookmark:
        goal = std::make_unique<ActionBookmark>(def.id);
        break;
    case kActionRegisterUser:
        goal = std::make_unique<ActionRegisterUser>(def.id);
        break;
    case kActionComeFromZone:
        if (project.zones != nullptr)
            goal = MakeComeFromZone(target, def.id, *project.zones);
        else
            goal = std::make_unique<ActionComeFromZone>(target, kZoneKindUnknown, def.id, nullptr, nullptr);
        break;
    case kActionVisitDirectory:
        goal = std::make_unique<ActionVisitDirectory>(target, def.id);
        option = true;
        break;
    case kActionVisitXNbPages:
        goal = std::make_unique<ActionVisitXNbPages>(
            std::string(operand), kActionVisitXNbPages,
            static_cast<double>(static_cast<std::uint32_t>(LeadingDecimal(target))), def.id);
        break;
    case kActionVisitXKilobytes:
        goal = std::make_unique<ActionVisitXNbPages>(std::string(operand), kActionVisitXKilobytes,
                                                     TextToReal(target), def.id);
        break;
    case kActionPostPage:
        goal = std::make_unique<ActionPostPage>(target, def.id);
        option = true;
        break;
    case kActionMatchEngine: {
        std::string pattern;
        if (project.engines != nullptr)
            for (const auto& engine : *project.engines)
                if (engine.name == target) {
                    pattern = engine.pattern;
                    break;
                }
        goal = std::make_unique<ActionMatchEngine>(pattern, def.id);
        goal->SetTextParameter(target);
        break;
    }
    case kActionPostToPage:
        goal = std::make_unique<ActionPostToPage>(target, def.id);
        option = true;
        break;
    case kActionComingBack:
        goal = std::make_unique<ActionComingBack>(target, def.id);
        option = true;
        break;
    case kActionAcceptCookies:
        goal = std::make_unique<ActionAcceptCookies>(def.id);
        break;
    case kActionMatchOS:
        goal = std::make_unique<ActionMatchOS>(target, kActionMatchOS, def.id);
        osGoal = true;
        break;
    case kActionCombineActions:
        goal = std::make_unique<ActionCombineActions>(def.id);
        goal->SetOperator(std::string(operand));
        break;
    default:
        return nullptr;
    }
    if (option && def.cost_type1 != 0) goal->SetOption(def.id, 1);
    goal->SetRequiredMatches(RequiredMatches(def));
    return goal;
}

int LoadActions(GoalProject& project, GoalState& state) {
    state.osGoal = false;
    if (project.db == nullptr || !*project.db) return 0;
    DatabaseSlot& slot = *project.db;
    if (!EnsureOpen(*slot, project.path)) return 0;
    SettingsDatabase& db = *slot;

    CostReferers costs;
    LoadCostReferers(db, costs);
    state.markedReferrers.clear();
    for (const auto& [referrer, value] : costs)
        state.markedReferrers.insert(referrer);

    state.goals.clear(); // destroys the prototypes

    std::set<std::int32_t> columnIds;
    bool multiColumn = false;
    CollectGoalColumnIds(project.reports, columnIds, multiColumn);
    if (multiColumn && project.monthlyCumulative)
        ShowMessage("The system has detected that you have defined one or several actions with a "
                    "conversion rate based on cookies (multiple sessions) in the global pool. Such "
                    "conversions cannot work in a monthly cumulative project, use them only in a "
                    "yearly cumulative or a non cumulative project");

    try {
        EnsureGoalTables(db);
        bool upgrade = false;
        try {
            DbRecordset probe(db, "SELECT * FROM [Actions]");
            if (!probe.IsEOF())
                for (int c = 0; c < kActionColumns; ++c)
                    probe.Ansi(c);
        } catch (const DbException&) {
            upgrade = true;
        }
        if (upgrade) {
            db.Execute("ALTER TABLE [Actions] ADD COLUMN b_percent Text(1)");
            db.Execute("UPDATE [Actions] SET b_percent = '1'");
        }

        state.multiSession.clear();
        DbRecordset rs(db, "SELECT * FROM [Actions]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string operand;
            ActionDef def = ReadActionRow(rs, operand);
            const std::int32_t type = rs.Int(1);
            if (def.cost_type2 == 2) {
                for (const auto& [referrer, value] : costs)
                    if (value.second == def.id) def.referrerCosts.emplace(referrer, value.first);
            }
            if (def.date1 > 0 && !state.multiSession.contains(def.id))
                state.multiSession.emplace(def.id, def.WithoutPrototype());
            if (def.date1 <= 0) {
                def.date1 = def.date2 = def.delay = -1;
                def.nb_times = 1;
                def.cost_type1 = 0;
            }
            def.evaluator = BuildGoalPrototype(type, def, operand, project, state.osGoal);
            if (def.evaluator && columnIds.contains(def.id)) def.evaluator->SetInReport(true);
            state.goals.push_back(std::move(def));
        }
    } catch (const DbException& e) {
        return FailLoad(slot, e.error());
    }
    LinkCombinedGoals(state);
    return 1;
}

namespace {

// The statements that rename a goal's column headers; lists each table once per column.
void RenameActionColumn(GoalProject& project, std::int32_t id, const std::string& header,
                        std::vector<std::string>& tables) {
    if (project.reports == nullptr) return;
    for (auto& [reportId, def] : *project.reports) {
        for (auto& column : def.columns) {
            if (column.fieldCode != kGoalColumnBase + id && column.fieldCode != kCumulGoalColumnBase + id)
                continue;
            column.caption = header;
            tables.push_back(def.FieldTableName());
        }
    }
}

DbParams ActionValues(const ActionDef& def, std::int32_t type, const std::string& operand) {
    return {def.id,
            type,
            def.target_text,
            0,
            def.shortDescription,
            def.longDescription,
            operand,
            def.date1,
            def.date2,
            def.delay,
            def.nb_times,
            static_cast<int>(def.typicalReport),
            static_cast<int>(def.cost_type1),
            static_cast<int>(def.cost_type2),
            BlankForEmpty(def.value_variable_cost),
            def.value_cost,
            static_cast<int>(def.revenue_type),
            BlankForEmpty(def.value_variable_revenue),
            def.value_revenue,
            std::string(def.b_percent ? "1" : "0")};
}

} // namespace

int SaveAction(GoalProject& project, GoalState& state, const ActionDef& def, int mode) {
    if (project.db == nullptr || !*project.db) return 0;
    SettingsDatabase& db = **project.db;
    if (!EnsureOpen(db, project.path)) return 0;
    if (!db.CanUpdate()) return 1;

    const std::int32_t type = def.evaluator ? def.evaluator->Type() : 0;
    const std::string operand = def.evaluator ? def.evaluator->Operator() : std::string();
    std::vector<DbStatement> actions, fields, costs;

    if (def.cost_type2 == 2)
        costs.push_back({"DELETE FROM [COST_REFERERS] WHERE [COST_REFERERS].action_id = ?", {def.id}});
    if (mode == kSaveInsert || mode == kSaveUpdate) {
        if (def.cost_type2 == 2)
            for (const auto& [referrer, cost] : def.referrerCosts)
                costs.push_back({"INSERT INTO [COST_REFERERS] (referrer, cost, action_id) VALUES (?, ?, ?)",
                                 {referrer, cost, def.id}});
    }

    if (mode == kSaveInsert) {
        actions.push_back({"INSERT INTO [Actions] (id, type, target_text, target_number, shortDescription, "
                           "longDescription, operand, date1, date2, delay, nb_times, typicalReport, "
                           "cost_type1, cost_type2, value_variable_cost, value_cost, revenue_type, "
                           "value_variable_revenue, value_revenue, b_percent) VALUES (?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           ActionValues(def, type, operand)});
        // The loader's own test: only a goal with a first-visit period is multi-session.
        if (def.date1 > 0 && !state.multiSession.contains(def.id))
            state.multiSession.emplace(def.id, def.WithoutPrototype());
    } else if (mode == kSaveUpdate) {
        DbParams values = ActionValues(def, type, operand);
        values.erase(values.begin() + 3); // target_number is not updated
        values.push_back(values.front()); // the id of the WHERE clause
        values.erase(values.begin());
        actions.push_back({"UPDATE [Actions] SET type = ?, target_text = ?, shortDescription = ?, "
                           "longDescription = ?, operand = ?, date1 = ?, date2 = ?, delay = ?, "
                           "nb_times = ?, typicalReport = ?, cost_type1 = ?, cost_type2 = ?, "
                           "value_variable_cost = ?, value_cost = ?, revenue_type = ?, "
                           "value_variable_revenue = ?, value_revenue = ?, b_percent = ? WHERE id = ?",
                           std::move(values)});
        bool newlyMulti = false;
        if (auto it = state.multiSession.find(def.id); it != state.multiSession.end()) {
            it->second = def.WithoutPrototype();
        } else if (def.date1 > 0) {
            state.multiSession.emplace(def.id, def.WithoutPrototype());
            newlyMulti = true;
        }
        std::vector<std::string> tables;
        RenameActionColumn(project, def.id, def.shortDescription, tables);
        const std::string plain = "ACTION_" + std::to_string(def.id);
        const std::string cumul = "ACTIONCUMUL_" + std::to_string(def.id);
        for (const std::string& table : tables) {
            if (!IsFieldTableName(table)) continue; // the name goes into SQL as an identifier
            const std::string setDescr = "UPDATE [" + table + "] SET FIELD_DESCR = ? WHERE FIELD_NAME = ?";
            fields.push_back({setDescr, {def.shortDescription, plain}});
            fields.push_back({setDescr, {def.shortDescription, cumul}});
            if (newlyMulti)
                fields.push_back(
                    {"UPDATE [" + table + "] SET FIELD_NAME = ? WHERE FIELD_NAME = ?", {cumul, plain}});
        }
    } else {
        actions.push_back({"DELETE FROM [Actions] WHERE [Actions].id = ?", {def.id}});
    }

    // The loader makes a missing [COST_REFERERS]; a save before any load needs it as well.
    if (!costs.empty() && !db.TableExists("COST_REFERERS")) db.TryExecute(kCreateCostReferers);
    std::vector<DbStatement> all = std::move(actions);
    all.insert(all.end(), fields.begin(), fields.end());
    all.insert(all.end(), costs.begin(), costs.end());
    ExecuteSave(db, all);
    return 1;
}

int SaveCostReferers(GoalProject& project, GoalState& state, const std::set<std::string>& marked,
                     const std::set<std::string>& unmarked) {
    if (project.db == nullptr || !*project.db) return 0;
    SettingsDatabase& db = **project.db;
    if (!EnsureOpen(db, project.path)) return 0;
    if (db.CanUpdate()) {
        if (!db.TableExists("COST_REFERERS")) db.TryExecute(kCreateCostReferers);
        std::vector<DbStatement> inserts, deletes;
        for (const auto& referrer : marked)
            inserts.push_back({"INSERT INTO [COST_REFERERS] (referrer, cost, action_id) VALUES (?, ?, ?)",
                               {referrer, 0, kMarkedReferrerActionId}});
        for (const auto& referrer : unmarked)
            deletes.push_back({"DELETE FROM [COST_REFERERS] WHERE referrer = ? AND action_id = ?",
                               {referrer, kMarkedReferrerActionId}});
        ExecuteSave(db, inserts);
        ExecuteSave(db, deletes);
    }
    LoadActions(project, state);
    return 1;
}

int OnGlobalActions(GoalProject& project, GoalState& state, GoalsDialog& dialog, std::int32_t preselectId) {
    const bool cancelled = dialog.Run(state.goals, preselectId);
    if (project.db == nullptr) return 0;
    if (!*project.db || !(*project.db)->IsOpen()) {
        if (!OpenReportsDef(*project.db, project.path)) return 0;
    }
    // A database that refuses the write keeps its goals, and the user hears of it: the edits
    // are dropped as on Cancel rather than kept in memory as if saved.
    const bool readOnly = !cancelled && *project.db && !(*project.db)->CanUpdate();
    if (readOnly)
        ShowMessage("The actions cannot be saved: " + project.path.string() + " is read-only",
                    MsgIcon::Exclamation);
    if (cancelled || readOnly) {
        LoadActions(project, state);
        if (*project.db) (*project.db)->Close();
        return 0;
    }
    std::vector<ActionDef> kept;
    for (auto& goal : state.goals) {
        if (goal.stored && goal.deleted) {
            SaveAction(project, state, goal, kSaveDelete);
            continue;
        }
        if (!goal.stored && goal.deleted) continue;
        if (goal.stored && goal.modified) {
            SaveAction(project, state, goal, kSaveUpdate);
            goal.modified = false;
        } else if (!goal.stored) {
            SaveAction(project, state, goal, kSaveInsert);
            goal.stored = true;
            goal.modified = false;
        }
        kept.push_back(std::move(goal));
    }
    state.goals = std::move(kept);
    if (*project.db) (*project.db)->Close();
    return 0;
}

} // namespace quarn
