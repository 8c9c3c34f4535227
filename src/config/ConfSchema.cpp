#include "config/ConfSchema.h"
#include "platform/AtomicFile.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {

// The column order is the format: every reader takes the values by position. Positions 12 to
// 16 of [General] are those the upgrades add to older files, in the order they add them; the
// unread template positions (2, 8 to 11) are kept so that the later positions stay put.
constexpr const char* kTables[] = {
    "CREATE TABLE [General] (TimeOut Integer, DiscardQuery BIT, reserved2 Text(50), "
    "lastLogDateFormat Integer, cookieName Text(255), alphanumCookie BIT, sessionCookieName Text(255), "
    "nbCommonWordsWSET Integer, reserved8 Text(50), reserved9 Text(50), reserved10 Text(50), "
    "reserved11 Text(50), version Text(6), aliasmode Text(1), time_zone numeric, sub_domain Text(1), "
    "incUse numeric)",
    // id is the row's key so that rows come back in id order, as the engine array expects.
    "CREATE TABLE [SearchEngines] (id Integer PRIMARY KEY, stringToSearch Text(255), "
    "particule Text(255), engine Text(255), language Text(50), status BIT)",
    "CREATE TABLE [SpiderNames] (search_string Text(255), spiderName Text(255), ip1 Text(50), "
    "ip2 Text(50), [new] BIT)",
    "CREATE TABLE [AOLRange] (id Integer, ip Text(255))",
    "CREATE TABLE [FileTypes] (type Text(20), extension Text(20))",
    "CREATE TABLE list_of_countries (no_pays Integer, name Text(100))",
    "CREATE TABLE group_of_countries (name Text(100), list Text(100))",
    "CREATE TABLE [html_titles] (fileName Text(255), title Text(255))",
    "CREATE TABLE BannedWebsites (website Text(255), score Integer, comment Text(255))",
    // Read by the tip-of-the-day window; a new file gets the tips of data/BuiltinTips.inc.
    "CREATE TABLE [TipsOfDay] (id Integer, subId Integer, [read] Integer, tip Text(255), "
    "spare Text(50))",
};

struct EngineRow {
    const char* pattern;
    const char* particule;
    const char* name;
    const char* language;
};
constexpr EngineRow kEngines[] = {
#define SEARCH_ENGINE(pattern, particule, name, language) {pattern, particule, name, language},
#include "config/data/BuiltinSearchEngines.inc"
#undef SEARCH_ENGINE
};

struct SpiderRow {
    const char* pattern;
    const char* name;
    const char* ip1;
    const char* ip2;
};
constexpr SpiderRow kSpiders[] = {
#define SPIDER(pattern, name, ip1, ip2) {pattern, name, ip1, ip2},
#include "config/data/BuiltinSpiders.inc"
#undef SPIDER
};

struct FileTypeRow {
    const char* kind;
    const char* extension;
};
constexpr FileTypeRow kFileTypes[] = {
#define FILE_TYPE(kind, extension) {kind, extension},
#include "config/data/BuiltinFileTypes.inc"
#undef FILE_TYPE
};

struct TipRow {
    int number;
    const char* text;
};
constexpr TipRow kTips[] = {
#define TIP(number, text) {number, text},
#include "config/data/BuiltinTips.inc"
#undef TIP
};

const std::vector<std::string>& AolRows() {
    static const std::vector<std::string> rows = {
#define AOL_RANGE(text) text,
#include "config/data/BuiltinAolRanges.inc"
#undef AOL_RANGE
    };
    return rows;
}

} // namespace

std::vector<BuiltinSearchEngine> BuiltinSearchEngines() {
    std::vector<BuiltinSearchEngine> out;
    for (const EngineRow& r : kEngines)
        out.push_back({r.pattern, r.particule, r.name, r.language});
    return out;
}

void CreateConfTables(SettingsDatabase& db, int useCounter) {
    DbTransaction tx(db);
    for (const char* sql : kTables)
        db.Execute(sql);
    db.Execute("INSERT INTO [General] (TimeOut, DiscardQuery, lastLogDateFormat, cookieName, alphanumCookie, "
               "sessionCookieName, nbCommonWordsWSET, version, aliasmode, time_zone, sub_domain, incUse) "
               "VALUES (?, ?, ?, NULL, ?, NULL, ?, ?, ?, ?, ?, ?)",
               {1800, false, 1, true, 2, "1.64", "0", 0, "0", useCounter});
    int id = 0;
    for (const EngineRow& r : kEngines)
        db.Execute("INSERT INTO [SearchEngines] (id, stringToSearch, particule, engine, language, status) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                   {id++, r.pattern, r.particule, r.name, r.language, true});
    for (const SpiderRow& r : kSpiders)
        db.Execute(
            "INSERT INTO [SpiderNames] (search_string, spiderName, ip1, ip2, [new]) VALUES (?, ?, ?, ?, ?)",
            {r.pattern, r.name, r.ip1, r.ip2, false});
    id = 1;
    for (const std::string& ip : AolRows())
        db.Execute("INSERT INTO [AOLRange] (id, ip) VALUES (?, ?)", {id++, ip});
    for (const FileTypeRow& r : kFileTypes)
        db.Execute("INSERT INTO [FileTypes] (type, extension) VALUES (?, ?)", {r.kind, r.extension});
    id = 1;
    for (const TipRow& r : kTips)
        db.Execute("INSERT INTO [TipsOfDay] (id, subId, [read], tip, spare) VALUES (?, ?, 0, ?, NULL)",
                   {id++, r.number, r.text});
    tx.Commit();
}

void CreateConfDatabase(const std::filesystem::path& path, int useCounter) {
    // Built beside the final name and moved into place only when complete, so that a failure
    // never leaves a half-made conf.mdb that the next start would take for a real one.
    const std::filesystem::path temp = ReplacementName(path);
    std::error_code ec;
    try {
        SettingsDatabase db;
        db.OpenToBuild(temp);
        CreateConfTables(db, useCounter);
        db.Close();
    } catch (...) {
        std::filesystem::remove(temp, ec);
        throw;
    }
    if (!CommitReplacement(temp, path)) {
        throw DbException({"Could not create '" + path.string() + "'.", 14, true});
    }
}

} // namespace quarn
