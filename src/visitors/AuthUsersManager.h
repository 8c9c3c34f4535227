// The authenticated users of one run, import or chart: the persistent map of known users (the
// site's "authUserName_<site>.auth" file), the per-scan map and the user-number dictionary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "store/TextDictionary.h"
#include "visitors/IdentityFile.h"

namespace quarn {

class AuthUsersManager {
  public:
    using UserMap = std::map<std::string, VisitNumbers, std::less<>>;

    // websiteName keys the file (the site domain); dataFolder holds its "db" folder. Loads the
    // known users of the site.
    AuthUsersManager(std::string_view websiteName, std::filesystem::path dataFolder);
    virtual ~AuthUsersManager() = default;
    AuthUsersManager(const AuthUsersManager&) = delete;
    AuthUsersManager& operator=(const AuthUsersManager&) = delete;

    // Adds number to the user's set, creating the user when missing.
    void AddKnownUser(std::string_view user, std::int32_t number);
    // The twin of CookieManager::MatchKnownCookie for user names.
    bool MatchKnownUser(std::string_view user, std::int32_t number, std::string_view siteDomain,
                        bool& alreadyListed);
    const VisitNumbers* FindKnownUser(std::string_view user) const;
    const UserMap& KnownUsers() const { return known_; }

    // Per-scan map: user -> visitor numbers. The empty name and "-" are ignored.
    void AddScanUserVisitor(std::string_view user, std::int32_t visitorNumber);
    // Empties the per-scan numbers: the users of the scan and the user-number dictionary, whose
    // numbering starts again at 0.
    void ClearUserNumbers() {
        scan_.clear();
        userNumbers_.Clear();
    }
    const UserMap& ScanUsers() const { return scan_; }

    // Writes the file whole (temporary file, then rename); time becomes the save time.
    bool SaveUserFile(std::int32_t time);
    std::int32_t LastSaveTime() const { return lastSaveTime_; }
    void SetLastSaveTime(std::int32_t time) { lastSaveTime_ = time; }

    // Registered-user numbers of TABLE_REG_USERS (name <-> number).
    TextDictionary& UserNumbers() { return userNumbers_; }
    const TextDictionary& UserNumbers() const { return userNumbers_; }

    const std::filesystem::path& UserFilePath() const { return userFile_; }
    const std::string& WebsiteName() const { return websiteName_; }
    bool LoadedCleanly() const { return loadedCleanly_; }

  private:
    std::string websiteName_;
    std::filesystem::path userFile_;
    bool loadedCleanly_ = true;
    UserMap known_;
    UserMap scan_;
    std::int32_t lastSaveTime_ = 0;
    TextDictionary userNumbers_;
};

} // namespace quarn
