// The schema upgrades of the [General] tables: the version test and the column additions.
#pragma once

#include <string_view>

namespace quarn {

class SettingsDatabase;

class CVersionTransition {
  public:
    virtual ~CVersionTransition() = default;
    // The version found (times 100; 100 when the column is missing, 0 for an empty or
    // "NULL" text). Below 164 it writes '1.64' (adding the column when missing).
    int CheckVersion(SettingsDatabase& db);
    void AddAliasMode(SettingsDatabase& db);
    void AddTimeZone(SettingsDatabase& db);
    void AddSubDomain(SettingsDatabase& db);
    void AddFilterScope(SettingsDatabase& db);

    // '1.64' -> 164, '1.05' -> 105: the float value times 1000, rounded at the last digit.
    static int VersionFromText(std::u16string_view text);
};

// The start-up upgrade of conf.mdb's [General]: the version test, then the column additions
// that the version found calls for (aliasmode below 1.05, time_zone below 1.41, sub_domain and
// incUse below 1.46). Returns the version found, times 100.
int UpgradeConfGeneral(SettingsDatabase& db);

} // namespace quarn
