#include "goals/PricePersistence.h"

#include <cmath>
#include <limits>
#include <memory>

#include "goals/GoalTables.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

float RowPrice(const DbRecordset& rs, int col) { return static_cast<float>(rs.Double(col) / 100.0); }

std::string CreatePriceTable(std::string_view table) {
    return "CREATE TABLE " + std::string(table) + " (keywords Text(255), cost Integer, type Integer)";
}

// The database of the project, made and opened when needed. opened tells whether this call
// opened it. Null after the error box.
SettingsDatabase* OpenPrices(PriceProject& project, bool& opened) {
    opened = false;
    if (project.db == nullptr) return nullptr;
    if (!*project.db) *project.db = std::make_unique<SettingsDatabase>();
    SettingsDatabase& db = **project.db;
    if (!db.IsOpen()) {
        if (!EnsureOpen(db, project.path)) return nullptr;
        opened = true;
    }
    return &db;
}

std::int32_t CurrentReport(const PriceProject& project) {
    return project.currentReport ? *project.currentReport : -1;
}

// Reads keyword -> price of a table into out (first row wins). False when it cannot be opened.
bool ReadPrices(SettingsDatabase& db, std::string_view table, PriceMap& out) {
    try {
        DbRecordset rs(db, "SELECT * FROM [" + std::string(table) + "]");
        try {
            for (; !rs.IsEOF(); rs.MoveNext())
                out.emplace(RowText(rs, 0), RowPrice(rs, 1));
        } catch (const DbException&) {
        }
        return true;
    } catch (const DbException&) {
        return false;
    }
}

bool HasTypeColumn(SettingsDatabase& db, std::string_view table) {
    for (const auto& c : db.ColumnNames(table))
        if (c == "type") return true;
    return false;
}

} // namespace

std::int32_t MoneyToHundredths(double price) {
    const double cents = std::round(price * 100.0);
    if (!(cents >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (cents > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(cents);
}

float HundredthsToMoney(std::int32_t cost) { return static_cast<float>(cost / 100.0); }

std::string_view PriceTableName(std::int32_t reportId) {
    switch (reportId) {
    case 19:
        return "phrase_prices";
    case 18:
        return "wordset_prices";
    case 21:
        return "extref_prices";
    case 39:
        return "adword_prices";
    default:
        return {};
    }
}

int LoadAdwordPrices(PriceProject& project, PriceState& state) {
    bool opened = false;
    SettingsDatabase* db = OpenPrices(project, opened);
    if (db == nullptr) return 0;
    const struct {
        std::string_view table;
        RunPriceMap* map;
    } tables[] = {{"phrase_prices", &state.phrasePrices}, {"adword_prices", &state.networkPrices}};
    for (const auto& t : tables) {
        try {
            DbRecordset rs(*db, "SELECT * FROM [" + std::string(t.table) + "]");
            const bool typed = rs.ColumnCount() > 2;
            for (; !rs.IsEOF(); rs.MoveNext()) {
                RunPrice p{RowPrice(rs, 1), typed ? static_cast<std::int16_t>(rs.Int(2)) : std::int16_t(0)};
                t.map->emplace(RowText(rs, 0), p);
            }
        } catch (const DbException&) {
            // a missing or unreadable table gives what was read before it failed
        }
    }
    if (opened) db->Close();
    return 1;
}

int LoadPriceTables(PriceProject& project, PriceMap& out, bool databaseOpen, std::int32_t reportId) {
    out.clear();
    std::int32_t report = CurrentReport(project);
    if (reportId != -1) report = reportId;
    SettingsDatabase* db = nullptr;
    bool opened = false;
    if (databaseOpen && project.db && *project.db && (*project.db)->IsOpen()) {
        db = project.db->get();
    } else {
        if (project.db && *project.db) (*project.db)->Close();
        db = OpenPrices(project, opened);
        if (db == nullptr) return 0;
    }
    const std::string_view table = PriceTableName(report);
    if (!table.empty()) ReadPrices(*db, table, out);
    if (opened) db->Close();
    return 1;
}

int ImportKeywordPrices(PriceProject& project, const WidePriceMap& prices, int askMode, int network) {
    bool opened = false;
    SettingsDatabase* db = OpenPrices(project, opened);
    if (db == nullptr) return 0;
    const std::string_view table = network == 1 ? "adword_prices" : "phrase_prices";

    WidePriceMap previous;
    try {
        DbRecordset rs(*db, "SELECT * FROM [" + std::string(table) + "]");
        try {
            for (; !rs.IsEOF(); rs.MoveNext())
                previous.emplace(rs.Text(0), RowPrice(rs, 1));
        } catch (const DbException&) {
        }
    } catch (const DbException&) {
    }
    if (!previous.empty() && askMode != 2 &&
        AskYesNo("Some previous records exist in the database, perhaps keywords that are not in the new "
                 "file to import. Do you want to suppress any previous record? (no will just update the "
                 "price if needed)"))
        previous.clear();
    WidePriceMap merged = prices;
    for (const auto& [keyword, price] : previous)
        merged.emplace(keyword, price);

    if (db->CanUpdate()) {
        // Both search-network tables are rebuilt together, so they never disagree.
        const std::vector<std::string_view> tables =
            network == 1 ? std::vector<std::string_view>{"adword_prices"}
                         : std::vector<std::string_view>{"phrase_prices", "wordset_prices"};
        try {
            DbTransaction tx(*db);
            for (auto t : tables) {
                db->Execute("DROP TABLE IF EXISTS " + std::string(t));
                db->Execute(CreatePriceTable(t));
            }
            for (const auto& [keyword, price] : merged) {
                for (auto t : tables) {
                    DbError err;
                    if (!db->TryExecute("INSERT INTO [" + std::string(t) +
                                            "] (keywords, cost, type) VALUES (?, ?, 0)",
                                        {keyword, MoneyToHundredths(price)}, &err)) {
                        ShowMessage(err.description, MsgIcon::Exclamation);
                        break;
                    }
                }
            }
            tx.Commit();
        } catch (const DbException& e) {
            ShowDaoException(e.error());
            if (opened) db->Close();
            return 0;
        }
    }
    if (opened) db->Close();
    return 1;
}

namespace {

// The goal column a report's suggestions come from, and the page-count column.
struct SuggestionColumns {
    int pageField = -1;
    int goalField = -1;
    const ActionDef* goal = nullptr;
    bool perVisitor = false;
};

SuggestionColumns FindSuggestionColumns(const PriceProject& project, std::int32_t report) {
    SuggestionColumns s;
    if (project.goals == nullptr || project.goals->reports == nullptr || project.goalState == nullptr)
        return s;
    const auto def = project.goals->reports->find(report);
    if (def == project.goals->reports->end()) return s;
    int field = 0;
    for (const auto& column : def->second.columns) {
        if (column.fieldCode == -1) continue;
        ++field;
        if (column.fieldCode == 0 && s.pageField < 0) s.pageField = field;
        if (s.goal == nullptr && (column.fieldCode & 0x4000) != 0 &&
            column.fieldCode >= kCumulGoalColumnBase) {
            const auto goal = project.goalState->multiSession.find(column.fieldCode - kCumulGoalColumnBase);
            if (goal != project.goalState->multiSession.end() && goal->second.cost_type1 != 0) {
                s.goal = &goal->second;
                s.goalField = field;
                s.perVisitor = goal->second.cost_type1 == 2;
            }
        }
    }
    return s;
}

} // namespace

int EditPrice(PriceProject& project, KeywordPriceDialog& dialog, bool noSuggestion) {
    if (project.db == nullptr) return 0;
    if (*project.db) (*project.db)->Close();
    bool opened = false;
    SettingsDatabase* db = OpenPrices(project, opened);
    if (db == nullptr) return 0;
    const std::int32_t report = CurrentReport(project);
    const std::string_view table = PriceTableName(report);
    if (table.empty()) {
        db->Close();
        return 0;
    }

    PriceMap stored;
    PriceList list;
    if (!ReadPrices(*db, table, stored)) {
        DbError err;
        if (!db->TryExecute(CreatePriceTable(table), {}, &err)) {
            ShowDaoException(err);
            db->Close();
            return 0;
        }
    }
    for (const auto& [keyword, price] : stored)
        list[keyword] = {1, price, keyword};

    SuggestionColumns columns;
    if (!noSuggestion) columns = FindSuggestionColumns(project, report);
    if (columns.goal != nullptr && project.suggestions != nullptr) {
        std::vector<SuggestionRow> rows;
        project.suggestions->ReadRows(report, columns.pageField, columns.goalField, rows);
        for (const auto& row : rows) {
            const double divisor = columns.perVisitor ? row.count : row.pages;
            float price = divisor > 0 ? static_cast<float>(row.amount / divisor) : 0.0f;
            if (auto it = stored.find(row.keyword); it != stored.end()) price = it->second;
            list[row.keyword] = {row.pages, price, row.keyword};
        }
    }

    PriceMap result;
    const bool cancelled = dialog.Run(list, result);

    // What is stored now decides between a new row and an update of the existing one.
    PriceMap current;
    ReadPrices(*db, table, current);
    ActionDef* goalCopy =
        columns.goal && project.goalState ? &project.goalState->multiSession.at(columns.goal->id) : nullptr;
    if (db->CanUpdate() && !cancelled) {
        const bool typed = HasTypeColumn(*db, table);
        const std::string name(table);
        const std::string insert = typed
                                       ? "INSERT INTO [" + name + "] (keywords, cost, type) VALUES (?, ?, 0)"
                                       : "INSERT INTO [" + name + "] (keywords, cost) VALUES (?, ?)";
        const std::string update = "UPDATE [" + name + "] SET cost = ? WHERE keywords = ?";
        try {
            DbTransaction tx(*db);
            for (const auto& [keyword, price] : result) {
                if (current.contains(keyword)) continue;
                DbError err;
                if (!db->TryExecute(insert, {keyword, MoneyToHundredths(price)}, &err))
                    ShowMessage(err.description, MsgIcon::Exclamation);
            }
            for (const auto& [keyword, price] : result) {
                const std::int32_t cost = MoneyToHundredths(price);
                DbError err;
                if (!db->TryExecute(update, {cost, keyword}, &err))
                    ShowMessage(err.description, MsgIcon::Exclamation);
                if (report == 21 && goalCopy != nullptr) {
                    if (auto it = goalCopy->referrerCosts.find(keyword); it != goalCopy->referrerCosts.end())
                        it->second = cost;
                }
            }
            tx.Commit();
        } catch (const DbException& e) {
            ShowDaoException(e.error());
        }
    }
    db->Close();

    if (report == 21 && goalCopy != nullptr && project.goals != nullptr) {
        ActionDef def = *goalCopy;
        if (const ActionDef* entry = project.goalState->Find(def.id)) def.evaluator = entry->evaluator;
        SaveAction(*project.goals, *project.goalState, def, kSaveUpdate);
        LoadActions(*project.goals, *project.goalState);
    }
    return 0;
}

} // namespace quarn
