#include "config/SearchEngines.h"

#include "config/SettingsSave.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {
constexpr size_t kBuffer = 1024;
constexpr const char* kSelect = "Select * From [SearchEngines]";
} // namespace

void SplitParticule(std::string_view particule, SearchEngineDef& e) {
    std::string* parts[4] = {&e.param1, &e.param2, &e.param3, &e.param4};
    for (auto* p : parts)
        p->clear();
    size_t k = 0;
    for (char c : particule) {
        if (c == '+') {
            if (++k >= 4) break; // what follows a fourth '+' is dropped
            continue;
        }
        *parts[k] += c;
    }
}

std::string JoinParticule(const SearchEngineDef& e) {
    const std::string* parts[4] = {&e.param1, &e.param2, &e.param3, &e.param4};
    int last = 0;
    for (int i = 0; i < 4; ++i)
        if (!parts[i]->empty()) last = i;
    std::string out = *parts[0];
    for (int i = 1; i <= last; ++i)
        out += "+" + *parts[i];
    return out;
}

void LoadSearchEngines(SettingsDatabase& db, std::vector<SearchEngineDef>& engines) {
    engines.clear();
    try {
        size_t count = 0;
        {
            DbRecordset counting(db, kSelect);
            for (; !counting.IsEOF(); counting.MoveNext())
                ++count;
        }
        engines.assign(count, SearchEngineDef{});
        DbRecordset rs(db, kSelect);
        for (size_t p = 0; !rs.IsEOF() && p < count; rs.MoveNext(), ++p) {
            SearchEngineDef& e = engines[p];
            NarrowColumn(rs, 0, kBuffer);
            const std::string pattern = NarrowColumn(rs, 1, kBuffer);
            const std::string particule = NarrowColumn(rs, 2, kBuffer);
            const std::string name = NarrowColumn(rs, 3, kBuffer);
            const std::string language = NarrowColumn(rs, 4, kBuffer);
            const std::string status = NarrowColumn(rs, 5, kBuffer);
            e.pattern = pattern;
            e.name = name;
            e.language = language;
            e.enabled = status != "FALSE";
            SplitParticule(particule, e);
        }
    } catch (const DbException& e) {
        ShowDaoException(e.error());
    }
}

std::vector<SearchEngineDef> EnginesFromEntries(const std::vector<SearchEngineEntry>& entries) {
    std::vector<SearchEngineDef> engines(entries.size());
    for (size_t p = 0; p < entries.size(); ++p) {
        const SearchEngineEntry& in = entries[p];
        SearchEngineDef& e = engines[p];
        e.pattern = in.pattern;
        e.name = in.name;
        e.param1 = in.param1;
        e.param2 = in.param2;
        e.param3 = in.param3;
        e.param4 = in.param4;
        e.language = in.language;
        e.enabled = in.enabled && in.listed;
    }
    return engines;
}

bool WriteSearchEngines(SettingsDatabase& db, const std::vector<SearchEngineDef>& engines) {
    if (!db.CanUpdate()) return false;
    std::vector<DbStatement> st;
    const size_t builtin = static_cast<size_t>(kBuiltinSearchEngineCount);
    for (size_t p = 0; p < builtin && p < engines.size(); ++p)
        st.push_back({"UPDATE [SearchEngines] SET status = ? WHERE id = ?",
                      {engines[p].enabled, static_cast<int>(p)}});
    st.push_back({"DELETE FROM [SearchEngines] WHERE id >= ?", {kBuiltinSearchEngineCount}});
    for (size_t p = builtin; p < engines.size(); ++p) {
        const SearchEngineDef& e = engines[p];
        st.push_back({"INSERT INTO [SearchEngines] (id, stringToSearch, particule, engine, language, status) "
                      "VALUES (?, ?, ?, ?, ?, ?)",
                      {static_cast<int>(p), e.pattern, JoinParticule(e), e.name, e.language, e.enabled}});
    }
    return RunStatements(db, st, FailureBoxes::Description);
}

} // namespace quarn
