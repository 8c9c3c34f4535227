// The goal, filter and price tables of the project database: their schema, made when missing.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

class SettingsDatabase;
class DbRecordset;

inline constexpr std::string_view kCreateActions =
    "CREATE TABLE [Actions] (id Long, type Long, target_text Text(255), target_number Long, "
    "shortDescription Text(255), longDescription Text(255), operand Text(50), date1 Long, "
    "date2 Long, delay Long, nb_times Long, typicalReport Long, cost_type1 Long, cost_type2 Long, "
    "value_variable_cost Text(255), value_cost Double, revenue_type Long, "
    "value_variable_revenue Text(255), value_revenue Double, b_percent Text(1))";
inline constexpr std::string_view kCreateCostReferers =
    "CREATE TABLE COST_REFERERS (referrer Text(255), cost Integer, action_id Integer )";
inline constexpr std::string_view kCreateGlobalFilters =
    "CREATE TABLE [GlobalFilters] (name Text(50), status Long, type Long, target_str1 Text(255), "
    "target_str2 Text(255), target_long1 Long, target_long2 Long)";
inline constexpr std::string_view kCreateFilters =
    "CREATE TABLE [Filters] (id INTEGER PRIMARY KEY, tableName Text(50), filterID Long, "
    "operand Text(50), target Text(255), type Long)";
inline constexpr std::string_view kCreateLocalFilter39 =
    "CREATE TABLE local_filter39 (token Text(60), page_ref int, excl_incl int, keep_default Text(1))";

// Creates whichever of [Actions], [GlobalFilters] and [Filters] is missing (the project
// template is expected to hold them). Nothing when the database cannot be updated. Throws
// DbException.
void EnsureGoalTables(SettingsDatabase& db);

// A text column of a goal, filter or price row, cut to the length the loaders keep.
std::string RowText(const DbRecordset& rs, int col);

} // namespace quarn
