// The country of a client address: ranges the user imported (Countries import) first, then the
// country databases read through libGeoIP ("GeoIP.dat", "GeoIPv6.dat" of the data folder's "db"
// folder, else of the system's GeoIP folder). Names are upper-case English names derived from
// the ISO code ("UNITED STATES").
#pragma once

#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "visitors/AddressRangeTable.h"
#include "visitors/GeoIpDatabases.h"
#include "visitors/ZoneManager.h"

namespace quarn {

// What the analysis start shows, and refuses to run, when IsMissing() is true.
inline constexpr char kNoCountryDatabaseMessage[] =
    "There seems to be no country database, the log will not be analyzed. Please check the  help function "
    "regarding this problem if you want to know how to import a countrie's database.";

// The file of the imported country ranges, in the data folder's "db" folder.
inline constexpr char kCountryRangeFileName[] = "countryRanges.txt";

class CountryManager : public ZoneManager {
  public:
    CountryManager() = default;

    // Where the country databases are looked for: the data folder's "db" folder, then the
    // system's GeoIP folder.
    static std::vector<std::filesystem::path> DefaultDatabaseFolders(const std::filesystem::path& dataFolder);
    static std::filesystem::path DefaultRangeFile(const std::filesystem::path& dataFolder);

    // Opens the country databases of the first folders holding them and loads the imported
    // ranges of rangeFile. Replaces what was loaded. False when neither gives an entry.
    bool Open(const std::vector<std::filesystem::path>& databaseFolders,
              const std::filesystem::path& rangeFile);
    bool Open(const std::filesystem::path& dataFolder) {
        return Open(DefaultDatabaseFolders(dataFolder), DefaultRangeFile(dataFolder));
    }

    // The Countries import: text lines of a zone name and an address range (or the legacy
    // country CSV). The ranges override the databases and earlier imports where they overlap
    // and are saved to the range file; when the save fails nothing changes.
    RangeImportResult ImportRanges(const std::filesystem::path& importFile);

    const std::string& FindZone(std::string_view address, bool ipv6, int reserved = 0) const override;
    const std::string& FindZoneByNumber(std::uint32_t address) const override;
    std::size_t EntryCount() const override;

    // True when there is no country database and no imported range: no analysis can run.
    bool IsMissing() const { return EntryCount() == 0; }
    // The ISO code of a country name this manager answers ("" when it has none).
    std::string CodeOfName(std::string_view name) const;

    const GeoIpDatabases& Databases() const { return databases_; }
    const std::filesystem::path& RangeFile() const { return rangeFile_; }
    std::size_t ImportedRangeCount() const;

  private:
    void RebuildNames();

    mutable std::shared_mutex mutex_;
    GeoIpDatabases databases_;
    AddressRangeTable imported_;
    std::filesystem::path rangeFile_;
};

// The country name an imported line stands for: the name derived from its ISO code when the code
// (or a name of two letters) is one libGeoIP knows, else the name upper-cased.
std::string ImportedCountryName(std::string_view name, std::string_view code);

} // namespace quarn
