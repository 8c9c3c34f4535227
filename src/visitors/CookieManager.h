// The identity cookies of one run, import or chart: the cookie names the log reader reads, the
// persistent map of known cookie values (the site's "cookieName_<site>.ck" file), the per-scan
// map, the numeric cookies and the dictionaries the lookup caches fill.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "scan/input/ReaderCookieNames.h"
#include "store/TextDictionary.h"
#include "visitors/IdentityFile.h"

namespace quarn {

// One value of the persistent map.
struct KnownCookie {
    std::string value;
    std::string cookieName; // the name of the manager that recorded it
    VisitNumbers numbers;   // visit numbers: hit times in calendar seconds
};

class CookieManager {
  public:
    using KnownCookieMap = std::map<std::string, KnownCookie, std::less<>>;
    using ScanCookieMap = std::map<std::string, VisitNumbers, std::less<>>;

    // websiteName keys the identity files (the site domain); dataFolder holds their "db" folder.
    // mode flag: the alphanumeric-cookie switch; numericCookieName: the identity cookie's name
    // when its values are numbers, else empty. Loads the known values of the site.
    CookieManager(std::string_view websiteName, std::filesystem::path dataFolder, std::string_view cookieName,
                  std::string_view secondCookieName, int modeFlag, std::string_view numericCookieName);
    // The import form: no second cookie.
    CookieManager(std::string_view websiteName, std::filesystem::path dataFolder, std::string_view cookieName,
                  int modeFlag, std::string_view numericCookieName);
    virtual ~CookieManager() = default;
    CookieManager(const CookieManager&) = delete;
    CookieManager& operator=(const CookieManager&) = delete;

    // What the record parsers read: identity cookie name, second cookie name and flag.
    const ReaderCookieNames& ReaderNames() const { return names_; }
    const std::string& CookieName() const { return names_.cookieName; }
    const std::string& SecondCookieName() const { return names_.secondCookieName; }
    bool HasSecondCookie() const { return names_.secondCookieEnabled; }
    int ModeFlag() const { return modeFlag_; }
    const std::string& NumericCookieName() const { return numericCookieName_; }
    const std::string& WebsiteName() const { return websiteName_; }

    // Persistent map. AddKnownCookie adds the number to the value's set, creating the record
    // (with cookieName) when the value is new; AddKnownCookieIfMissing only creates.
    void AddKnownCookie(std::string_view cookieName, std::string_view value, std::int32_t number);
    void AddKnownCookieIfMissing(std::string_view cookieName, std::string_view value, std::int32_t number);
    // False when the value is unknown. Otherwise alreadyListed tells whether number was in the
    // value's set, number is added, and the result is true when the set held a number not above
    // number before the call. cookieName and siteDomain do not take part.
    bool MatchKnownCookie(std::string_view cookieName, std::string_view value, std::int32_t number,
                          std::string_view siteDomain, bool& alreadyListed);
    const KnownCookie* FindKnownCookie(std::string_view value) const;
    const KnownCookieMap& KnownCookies() const { return known_; }

    // Per-scan map: identity cookie -> visitor numbers. Empty text and "-" are ignored.
    void AddScanCookieVisitor(std::string_view cookie, std::int32_t visitorNumber);
    void ClearScanCookies() { scan_.clear(); }
    const ScanCookieMap& ScanCookies() const { return scan_; }

    // Numeric cookie values by (cookie name, time); kept in "numCookie_<site>.nck" beside the
    // identity file, loaded with it.
    void AddNumericalCookieValue(std::int32_t time, double value, std::string_view cookieName);
    bool HasVisitorCookieValue(std::int32_t time, std::string_view cookieName) const;
    bool SaveNumericalCookies();
    // Writes the identity file whole (temporary file, then rename); time becomes the save time.
    bool SaveCookieFile(std::int32_t time);

    std::int32_t LastSaveTime() const { return lastSaveTime_; }
    void SetLastSaveTime(std::int32_t time) { lastSaveTime_ = time; }

    // Dictionaries of the run. Add* give an unknown text the next number; Clear* empty one and
    // set its next number to 0.
    std::int32_t AddSearchPhrase(std::string_view text) { return searchPhrases_.Number(text); }
    std::int32_t AddWordSet(std::string_view text) { return wordSets_.Number(text); }
    std::int32_t AddShortReferer(std::string_view text) { return shortReferers_.Number(text); }
    void ClearSearchPhrases() { searchPhrases_.Clear(); }
    void ClearWordSets() { wordSets_.Clear(); }
    void ClearShortReferers() { shortReferers_.Clear(); }
    TextDictionary& SearchPhrases() { return searchPhrases_; }
    TextDictionary& WordSets() { return wordSets_; }
    TextDictionary& ShortReferers() { return shortReferers_; }
    const TextDictionary& SearchPhrases() const { return searchPhrases_; }
    const TextDictionary& WordSets() const { return wordSets_; }
    const TextDictionary& ShortReferers() const { return shortReferers_; }
    // Numbered cookie values of TABLE_COOKIES, and the last key stored there (-1 none).
    TextDictionary& NumberedCookies() { return numberedCookies_; }
    const TextDictionary& NumberedCookies() const { return numberedCookies_; }
    std::int32_t LastStoredCookieKey() const { return lastStoredCookieKey_; }
    void SetLastStoredCookieKey(std::int32_t key) { lastStoredCookieKey_ = key; }

    const std::filesystem::path& CookieFilePath() const { return cookieFile_; }
    const std::filesystem::path& NumericCookieFilePath() const { return numericFile_; }
    // False when an existing identity file could not be read at construction.
    bool LoadedCleanly() const { return loadedCleanly_; }

  private:
    void Load();

    ReaderCookieNames names_;
    int modeFlag_ = 0;
    std::string numericCookieName_;
    std::string websiteName_;
    std::filesystem::path cookieFile_;
    std::filesystem::path numericFile_;
    bool loadedCleanly_ = true;

    KnownCookieMap known_;
    ScanCookieMap scan_;
    std::map<std::string, std::map<std::int32_t, double>, std::less<>> numeric_; // name -> time -> value
    std::int32_t lastSaveTime_ = 0;

    TextDictionary searchPhrases_;
    TextDictionary wordSets_;
    TextDictionary shortReferers_;
    TextDictionary numberedCookies_;
    std::int32_t lastStoredCookieKey_ = -1;
};

} // namespace quarn
