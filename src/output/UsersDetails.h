// The site's users' details: the import of a file of users (a user id, the identity the logs
// know them by, detail columns), the visitor match by address and time in the click-path store,
// and the four files in the data folder's "db" that every project shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class DBInterface;
class IPV6sorter;

// The type of a header field, by the first keyword of kUserDetailKeywords it holds.
enum UserDetailType : int {
    kDetailUserId = 1,
    kDetailCookie = 2,
    kDetailAuth = 3,
    kDetailIp = 4,
    kDetailTime = 5,
    kDetailString = 6,
    kDetailNumber = 7,
    kDetailYesNo = 8,
};

struct UserIdRecord {
    std::set<std::string> cookies;
    std::set<std::string> authUsers;
};

using UserIdMap = std::map<std::string, UserIdRecord>;
using IdentityUserMap = std::map<std::string, std::string>;             // cookie or user name -> user id
using UserDetailsMap = std::map<std::string, std::vector<std::string>>; // user id -> the row's fields

// The header fields split at every separator; a header ending with one has no empty last field.
std::vector<std::string> SplitHeader(std::string_view line, char separator);
// Types every field; false with "Error in the file header:<field>" at a field without keyword.
bool TypeHeader(const std::vector<std::string>& fields, std::vector<int>& types, std::string& error);
// The fields of a data line: a separator always ends a field (quotes do not protect it), a
// quote opening a field and every quote inside a quoted field are dropped, a final separator
// adds an empty field; TIME fields become calendar seconds. False with the reason when a time
// does not read or the field count differs from the header's.
bool SplitLine(std::string_view line, char separator, const std::vector<int>& types,
               std::vector<std::string>& fields, std::string& error);
// "YYYY?MM?DD?hh?mm?ss" (any non-digits between the runs) in calendar seconds; false when the
// year is not four digits, a run is missing or a value is out of range.
bool ParseDetailTime(std::string_view text, std::int32_t& seconds);

// The first hits of the click-path store's sessions, read once for the many rows of an import.
class VisitorStarts {
  public:
    // Reads CLPATH_MASTER of the open store; false when it cannot be read.
    bool Load(DBInterface& store, const std::filesystem::path& clickPathStore);
    // The visitor of a visit whose first hit lies from time - 1800 to time + 600 seconds at this
    // address: the first such session's (by first hit, then store order) cookie and
    // registered-user numbers. An IPv6 address the numbering does not know matches nobody and is
    // not added.
    bool MatchVisitor(std::int32_t time, std::string_view address, IPV6sorter& ipv6,
                      std::int32_t& cookieNumber, std::int32_t& userNumber) const;

  private:
    struct Start {
        std::int32_t firstDate;
        std::uint32_t address;
        std::int32_t cookie, user;
    };
    std::vector<Start> starts_;
};

// The four files of the "db" folder: readers for the import, the custom report and the
// click-path window, and writers that replace a file whole (owner-only: personal data).
class UsersDetailsFiles {
  public:
    explicit UsersDetailsFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // dataFolder/"db".
    static UsersDetailsFiles OfDataFolder(const std::filesystem::path& dataFolder);

    std::filesystem::path UserIdsPath() const { return folder_ / "mp_userIds"; }
    std::filesystem::path CookieUserIdsPath() const { return folder_ / "mp_cookiesUserIds"; }
    std::filesystem::path AuthUserIdsPath() const { return folder_ / "mp_authUsersUserIds"; }
    std::filesystem::path MainTablePath() const { return folder_ / "mp_mainTable"; }

    // Each adds what the file holds for keys not in the map yet; a missing file adds nothing.
    void ReadCookieUserIds(IdentityUserMap& map) const;
    void ReadAuthUserIds(IdentityUserMap& map) const;
    // A user id already in the map gets the stored identities added to its sets.
    void ReadUserIds(UserIdMap& map) const;
    // Appends the stored header; with rows, adds every row under the field its header types
    // USER_ID (the first field when none does).
    void ReadMainTable(UserDetailsMap& map, std::vector<std::string>& header, bool rows) const;

    bool WriteUserIds(const UserIdMap& map) const;
    bool WriteCookieUserIds(const IdentityUserMap& map) const;
    bool WriteAuthUserIds(const IdentityUserMap& map) const;
    // Tab-separated UTF-16 rows (a tab inside a field written as a blank) after the header.
    bool WriteMainTable(const UserDetailsMap& map, const std::vector<std::string>& header) const;

  private:
    std::filesystem::path folder_;
};

// What an import and the window that shows it share: the worker writes, the window reads.
struct UsersImportProgress {
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> busy{false};
};

struct UsersImportRequest {
    std::filesystem::path file;
    char separator = '\t';
    std::filesystem::path detailsFolder;  // the "db" folder of the data folder
    std::filesystem::path clickPathStore; // the project's click-path store
    std::filesystem::path resultFolder;   // where the project's IPv6 numbering lies
};

struct UsersImportResult {
    bool completed = false;            // ran to its end (the files were written, when due)
    std::int32_t lines = 0;            // data lines read
    std::int32_t users = 0;            // user ids the identity files know after the import
    std::vector<std::string> messages; // rows that could not be tied to a visitor
};

// Reads the file, ties its rows to the visitors of the click-path store and merges them into
// the four files. A refused import (no store, unreadable file, bad header or line, Cancel) says
// why through the message interface, except for Cancel, and changes no file.
UsersImportResult ImportUsers(const UsersImportRequest& request, UsersImportProgress& progress);

} // namespace quarn
