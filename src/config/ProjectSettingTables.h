// The small lists of a project database: custom report settings [CustReport], the site's
// internal search engine [InternSEngine], the query lists [QueryExt], the FTP settings
// [FTPParams], the other paid-click sources [OtherPPCSrc] and the virtual hosts [list_vhosts].
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/FtpSettings.h"
#include "config/ProjectDatabase.h"
#include "config/SecretStore.h"
#include "util/UrlFunctions.h"

namespace quarn {

struct CustReportSettings {
    std::string date1;      // first day of the visits, "YYYY/MM/DD"
    std::string date2;      // last day
    std::int32_t cond = -1; // the chosen filter of the custom-report dialog, -1 none
    std::string target;     // the filter's value
};

struct InternalSearchEngine {
    std::string location; // page of the site's search engine
    std::string cond;     // text before the keywords (a query key and "=")
    std::string cond2;    // a second such text
    std::string sep;      // separator between keywords
    int link = 0;         // 0 "OR", 1 "AND": how the two texts combine
};

// Page -> query names, as the scan's query policy reads them.
struct QueryLists {
    QueryExtensionList discard; // policy 2
    QueryExtensionList keep;    // policy 3
};

struct OtherPpcSource {
    std::string source; // source of the paid clicks
    std::string type;   // kind of paid traffic
    std::string tag;    // substring of the landing address that marks a paid click
    bool operator==(const OtherPpcSource&) const = default;
};

struct OtherPpcSources {
    std::vector<OtherPpcSource> rows;
    bool loaded = false; // at least one row was read
};

// The internal-search-engine dialog ("Internal Search Engine"), behind an interface so
// that the core can ask for it. true when the user saved (values then hold the edits).
class InternalSearchEngineEditor {
  public:
    virtual ~InternalSearchEngineEditor() = default;
    virtual bool Edit(InternalSearchEngine& values) = 0;
};

// A secret store that falls back to memory for the session when the keyring refuses, and
// says so once.
class KeyringWithSessionFallback final : public SecretStore {
  public:
    explicit KeyringWithSessionFallback(SecretStore* keyring = nullptr) : keyring_(keyring) {}
    // The keyring the application installs (not owned); null: none.
    void SetKeyring(SecretStore* keyring) { keyring_ = keyring; }
    bool Store(const std::string& key, const std::u16string& secret) override;
    std::optional<std::u16string> Load(const std::string& key) override;
    bool Remove(const std::string& key) override;

  private:
    SecretStore* keyring_; // may be null: no keyring at all
    SessionSecretStore session_;
    bool warned_ = false;
};

inline constexpr const char* kNoKeyringMessage =
    "No desktop keyring is available: the FTP password is kept for this session only and "
    "must be typed again after a restart.";

// Loaders: false without a database object, when it cannot be opened (error box) or when
// the table cannot be read (silent).
bool LoadCustReport(DatabaseSlot& slot, const std::filesystem::path& path, CustReportSettings& s);
void SaveCustReport(DatabaseSlot& slot, const std::filesystem::path& path, CustReportSettings& s,
                    bool tableExists);

bool LoadInternalSearchEngine(DatabaseSlot& slot, const std::filesystem::path& path, InternalSearchEngine& s);
void SaveInternalSearchEngine(DatabaseSlot& slot, const std::filesystem::path& path, InternalSearchEngine& s,
                              bool tableExists, InternalSearchEngineEditor& editor);

bool LoadQueryExt(DatabaseSlot& slot, const std::filesystem::path& path, QueryLists& lists);
bool SaveQueryExt(DatabaseSlot& slot, const std::filesystem::path& path, const QueryLists& lists);

// The password comes from and goes to secrets under secretKey; the pwd column is written
// as a single blank. A clear password found in an old database moves to secrets.
bool LoadFtpParams(DatabaseSlot& slot, const std::filesystem::path& path, FtpSettings& s,
                   SecretStore& secrets, const std::string& secretKey);
bool SaveFtpParams(DatabaseSlot& slot, const std::filesystem::path& path, FtpSettings& s,
                   SecretStore& secrets, const std::string& secretKey);

bool LoadOtherPPCSources(DatabaseSlot& slot, const std::filesystem::path& path, OtherPpcSources& list);
// Saves list; then docList is read again from the table.
bool SaveOtherPPCSources(DatabaseSlot& slot, const std::filesystem::path& path,
                         const std::vector<OtherPpcSource>& list, OtherPpcSources& docList);

bool LoadVirtualHosts(DatabaseSlot& slot, const std::filesystem::path& path, VirtualHostMap& hosts);
bool LoadVirtualHostsFrom(const std::filesystem::path& otherPath, VirtualHostMap& hosts);
// Both savers give false, after the message, when nothing could be written (a read-only or
// unopenable database, a failed statement); the table then keeps its old rows.
bool SaveVirtualHosts(DatabaseSlot& slot, const std::filesystem::path& path, const VirtualHostMap& hosts);
bool SaveVirtualHostsTo(const std::filesystem::path& otherPath, const VirtualHostMap& hosts);

// Splits a stored query-name list at every ',' (empty names included).
std::vector<std::string> SplitQueryNames(std::string_view text);

} // namespace quarn
