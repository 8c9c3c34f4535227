#include "config/VersionTransition.h"

#include <charconv>
#include <string>

#include "config/SettingsSave.h"
#include "platform/Ansi.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {

// The C library's reading of a number at the start of a text, in the C locale; 0 when none.
double LeadingNumber(std::u16string_view text) {
    const std::string s = Utf16ToAnsi(text);
    size_t p = 0;
    while (p < s.size() && (s[p] == ' ' || (s[p] >= '\t' && s[p] <= '\r')))
        ++p;
    if (p < s.size() && s[p] == '+') ++p;
    double v = 0;
    if (std::from_chars(s.data() + p, s.data() + s.size(), v).ec != std::errc()) return 0;
    return v;
}

void RunUnit(SettingsDatabase& db, std::vector<DbStatement> statements) {
    if (!db.CanUpdate()) return;
    RunStatements(db, statements, FailureBoxes::DescriptionAndStatement);
}

} // namespace

int CVersionTransition::VersionFromText(std::u16string_view text) {
    const float f = static_cast<float>(LeadingNumber(text));
    const double scaled = static_cast<double>(f) * 1000.0;
    if (!(scaled > -2e9 && scaled < 2e9)) return 0;
    const long long t = static_cast<long long>(scaled);
    return static_cast<int>(t / 10 + ((t % 10) >= 5 ? 1 : 0));
}

int CVersionTransition::CheckVersion(SettingsDatabase& db) {
    int version = 100;
    bool present = false;
    try {
        DbRecordset rs(db, "Select * From [General]");
        std::u16string text;
        if (!rs.IsEOF()) text = rs.Text(12);
        present = true;
        version = VersionFromText(text);
    } catch (const DbException&) {
        // No version column (or no table): an old schema; the column is added below.
    }
    if (version >= 164) return version;
    if (db.CanUpdate()) {
        std::vector<DbStatement> unit;
        if (!present) unit.push_back({"ALTER TABLE [General] ADD COLUMN version Text(6)", {}});
        unit.push_back({"UPDATE [General] SET version = '1.64'", {}});
        RunStatements(db, unit, FailureBoxes::DescriptionAndStatement);
    }
    return version;
}

void CVersionTransition::AddAliasMode(SettingsDatabase& db) {
    RunUnit(db, {{"ALTER TABLE [General] ADD COLUMN aliasmode Text(1)", {}},
                 {"UPDATE [General] SET aliasmode = '0'", {}}});
}

void CVersionTransition::AddTimeZone(SettingsDatabase& db) {
    RunUnit(db, {{"ALTER TABLE [General] ADD COLUMN time_zone numeric", {}},
                 {"UPDATE [General] SET time_zone = 0", {}}});
}

void CVersionTransition::AddSubDomain(SettingsDatabase& db) {
    RunUnit(db, {{"ALTER TABLE [General] ADD COLUMN sub_domain Text(1)", {}},
                 {"ALTER TABLE [General] ADD COLUMN incUse numeric", {}},
                 {"UPDATE [General] SET sub_domain = '0'", {}},
                 {"UPDATE [General] SET incUse = 0", {}}});
}

void CVersionTransition::AddFilterScope(SettingsDatabase& db) {
    RunUnit(db, {{"ALTER TABLE [General] ADD COLUMN filter_scope Text(1)", {}},
                 {"UPDATE [General] SET filter_scope = '0'", {}}});
}

int UpgradeConfGeneral(SettingsDatabase& db) {
    CVersionTransition transition;
    const int version = transition.CheckVersion(db);
    if (version < 105) transition.AddAliasMode(db);
    if (version < 141) transition.AddTimeZone(db);
    if (version < 146) transition.AddSubDomain(db);
    return version;
}

} // namespace quarn
