// "Fetch Position on Search Engine" of the search-phrase reports: the engine sites of the menu,
// the phrase check, the look-up's answer as the command's result and the messages that tell it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "config/ProjectDatabase.h"

namespace quarn {

inline constexpr char kWesternCharactersOnly[] =
    "Sorry, this option is just working with western characters for the moment";
inline constexpr char kSearchRequestFailed[] =
    "The request was not sucessful. Please verify if you are really connected to the Internet.";
inline constexpr std::size_t kMaxSearchPhraseBytes = 1024;
inline constexpr std::int16_t kNotAmongResults = -2;
inline constexpr std::int16_t kSearchFailed = -1;

struct EngineSite {
    int command;       // the menu command
    const char* site;  // the engine's country site, also the menu caption
    bool languageFlag; // passed to the look-up
};

// The menu's entries, in menu order.
inline constexpr EngineSite kEngineSites[] = {
    {32830, "google.com", false}, {32836, "google.de", true},     {32837, "google.es", true},
    {32838, "google.it", true},   {32839, "google.co.uk", false}, {32840, "google.com.br", true},
};
const EngineSite* FindEngineSite(int command);

// The phrase of the row's first cell as 8-bit text (at most 1,024 bytes). False, after the
// western-characters message, when a character is above 255.
bool SearchPhraseText(const std::u16string& cell, std::string& phrase);

struct SearchPositionQuery {
    std::string phrase;     // 8-bit
    std::string siteDomain; // the project's site
    VirtualHostMap virtualHosts;
    bool useVirtualHosts = false;
};

// The look-up (blocking: run it on a worker): the position 1 to 100, -2 when the site is not
// among the top 100, -1 when a request failed or the look-up was cancelled.
std::int16_t LookUpSearchPosition(const SearchPositionQuery& query, const EngineSite& site,
                                  const std::atomic<bool>* cancel = nullptr);
// A look-up's answer (GetGoogleRank) as the command's result.
std::int16_t SearchPositionResult(std::int16_t rank);
// What the user is told about a result (UTF-8; never empty).
std::string SearchPositionMessage(std::int16_t result, const std::string& phrase, const std::string& site);

} // namespace quarn
