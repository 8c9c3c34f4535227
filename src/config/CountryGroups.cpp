#include "config/CountryGroups.h"

#include <map>

#include "config/SettingsSave.h"
#include "platform/AsciiText.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {
constexpr size_t kBuffer = 512;

// "first:last": the digits before the first ':' and every later character but ':'.
void SplitList(const std::string& list, int& first, int& last) {
    const size_t colon = list.find(':');
    first = CAtoi(list.substr(0, colon));
    std::string rest;
    if (colon != std::string::npos)
        for (char c : list.substr(colon + 1))
            if (c != ':') rest += c;
    last = CAtoi(rest);
}
} // namespace

bool LoadCountryGroups(SettingsDatabase& db, CountryGroupMap& groups) {
    std::map<int, std::u16string> countries;
    try {
        DbRecordset rs(db, "SELECT * from  [list_of_countries];");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int number = CAtoi(NarrowColumn(rs, 0, kBuffer));
            countries.emplace(number, rs.Text(1));
        }
    } catch (const DbException&) {
        return false; // no list of countries: no group, no message
    }
    try {
        DbRecordset rs(db, "SELECT * from  [group_of_countries];");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string name = NarrowColumn(rs, 0, kBuffer);
            int first = 0, last = 0;
            SplitList(NarrowColumn(rs, 1, kBuffer), first, last);
            std::vector<std::u16string> list;
            // Walk the rows that exist rather than every number of the range, so that a
            // damaged range such as 1:999999999 costs no more than the table's size.
            if (first <= last)
                for (auto it = countries.lower_bound(first); it != countries.end() && it->first <= last; ++it)
                    list.push_back(it->second);
            groups.emplace(name, std::move(list));
        }
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
    return true;
}

bool SaveCountryGroups(SettingsDatabase& db, const CountryGroupMap& groups) {
    if (!db.CanUpdate()) return true;
    // Already there in a normal file; the error then says so and is of no interest.
    db.TryExecute("CREATE TABLE group_of_countries (name Text(100), list Text(100));");
    db.TryExecute("CREATE TABLE list_of_countries (no_pays Integer, name Text(100));");
    std::vector<DbStatement> st;
    st.push_back({"DELETE FROM [group_of_countries]", {}});
    st.push_back({"DELETE FROM [list_of_countries]", {}});
    int row = 1;
    for (const auto& [name, countries] : groups) {
        const int first = row;
        for (const std::u16string& country : countries)
            st.push_back({"INSERT INTO [list_of_countries] (no_pays, name) VALUES (?, ?)", {row++, country}});
        st.push_back({"INSERT INTO [group_of_countries] (name, list) VALUES (?, ?)",
                      {name, std::to_string(first) + ":" + std::to_string(row - 1)}});
    }
    return RunStatements(db, st, FailureBoxes::Description);
}

} // namespace quarn
