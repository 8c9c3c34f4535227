#include "clickpath/SearchPositionCommand.h"

#include <cstdio>

#include "clickpath/SearchPosition.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"

namespace quarn {

const EngineSite* FindEngineSite(int command) {
    for (const auto& s : kEngineSites)
        if (s.command == command) return &s;
    return nullptr;
}

bool SearchPhraseText(const std::u16string& cell, std::string& phrase) {
    for (const char16_t c : cell) {
        if (c > 255) {
            ShowMessage(kWesternCharactersOnly);
            return false;
        }
    }
    phrase = Utf16ToAnsi(cell);
    if (phrase.size() > kMaxSearchPhraseBytes) phrase.resize(kMaxSearchPhraseBytes);
    return true;
}

std::int16_t SearchPositionResult(std::int16_t rank) {
    if (rank == 0) return kSearchFailed;
    if (rank < 0 || rank > 100) return kNotAmongResults;
    return rank;
}

std::int16_t LookUpSearchPosition(const SearchPositionQuery& query, const EngineSite& site,
                                  const std::atomic<bool>* cancel) {
    const std::int16_t rank =
        GetGoogleRank(query.phrase, query.siteDomain, site.site, site.languageFlag ? 1 : 0, 0,
                      query.virtualHosts, query.useVirtualHosts, cancel);
    return SearchPositionResult(rank);
}

std::string SearchPositionMessage(std::int16_t result, const std::string& phrase, const std::string& site) {
    const std::string keywords = AnsiToUtf8(phrase);
    if (result == kSearchFailed) return kSearchRequestFailed;
    if (result == kNotAmongResults)
        return "Your website is not listed among the top 100 sites for the keywords \"" + keywords +
               "\" on " + site;
    return "Your website position on " + site + " for the keywords:\"" + keywords + "\"  is " +
           std::to_string(result) + " \n(search done for the default option) ";
}

} // namespace quarn
