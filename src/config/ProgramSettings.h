// The program-wide settings of conf.mdb's one-row [General] table as the document holds them.
// The scan takes the visit time-out from the document (ScanDocument::SessionTimeout), so no
// process-wide copy of it is kept.
#pragma once

#include <cstdint>
#include <string>

namespace quarn {

// The version the system writes, times 100 ('1.64').
inline constexpr int kCurrentConfigVersion = 164;

struct ProgramSettings {
    int configVersionFound = 0;             // [General].version at start-up, times 100
    int32_t visitTimeOut = 1800;            // seconds (position 0)
    int32_t lastLogDateFormat = 0;          // DateOrderCode of the logs opened last (position 3)
    std::string identityCookieName;         // position 4; "NULL" reads as empty
    bool alphanumCookie = true;             // position 5
    std::string sessionCookieName = "NULL"; // position 6; "NULL" stays "NULL"
    int32_t nbCommonWords = 0;              // position 7 (nbCommonWordsWSET)
    bool aliasMode = false;                 // position 13
    int32_t timeZone = 0;                   // position 14, hours
    int32_t useCounter = 0;                 // position 16, 0 to 3
};

} // namespace quarn
