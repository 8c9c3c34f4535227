// A project's settings as its [General] row of "ReportsDef.mdb" holds them, and where a
// project's database lies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quarn {

// The two template values of [General] positions 0 and 1.
class ConfigDefinitions {
  public:
    virtual ~ConfigDefinitions() = default;
    // Position 0 stores the text as a number; position 1 stores 0, 1, or 2 for any other
    // number; other positions are ignored.
    void SetField(int position, std::string_view text);

    std::int32_t value0 = 0;
    std::int32_t value1 = 0;
};

// The query policy of [General].iDiscardQueries, as the scan reads it.
enum QueryPolicy : int {
    kKeepQueries = 0,
    kDiscardQueries = 1,
    kDiscardListedQueries = 2, // the pages and queries of the discard list of [QueryExt]
    kKeepListedQueries = 3,    // the pages and queries of the keep list of [QueryExt]
};
inline constexpr int kDefaultQueryPolicy = kDiscardQueries;

struct ProjectSettings {
    ConfigDefinitions configDefinitions;      // positions 0 and 1
    bool clickPath = false;                   // 4 clickpath ("Use Clickpath?")
    std::string cookieName;                   // 5 identity cookie ("NULL" reads empty)
    bool alphanumCookie = false;              // 6
    std::string sessionCookieName;            // 7
    int filterScope = 0;                      // 9 scope of the global filters (0 or 1)
    bool unicode = false;                     // 10 b_unicode: the project's character set is Unicode
    int specCookMode = 0;                     // 11 advanced cookie identity 0 to 3
    std::string specCookField1;               // 12
    int specCookField2 = 0;                   // 13
    bool arabic = false;                      // 14 is_arabic: HTML in the Arabic code page
    bool filterOr = false;                    // 15 the global filters are linked by OR
    int discardQueries = kDefaultQueryPolicy; // 16 iDiscardQueries (QueryPolicy)
    std::string trackingFile;                 // 17 page the exit-click tracking image requests
    bool subDomain = false;                   // 18 use the virtual hosts of [list_vhosts]

    // Derived: exit clicks are tracked exactly when trackingFile is not empty.
    bool trackExitClicks = false;
    void UpdateDerived() { trackExitClicks = !trackingFile.empty(); }
};

// How [General] texts read: a switch is off only for exactly "0"; numbers are decimal and a
// text that is no number, or one outside [low, high], reads as fallback.
bool ProjectSwitch(std::string_view text);
int ProjectNumber(std::string_view text, int low, int high, int fallback);

inline constexpr std::string_view kProjectDatabaseName = "ReportsDef.mdb";
inline constexpr std::string_view kDefaultProjectName = "default";

// The project database: dataFolder/default/ReportsDef.mdb for the project named exactly
// "default", else dataFolder/Projects/<name>/ReportsDef.mdb.
std::filesystem::path ProjectDatabasePath(const std::filesystem::path& dataFolder,
                                          std::string_view projectName);

} // namespace quarn
