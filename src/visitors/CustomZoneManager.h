// The user's own zones ("Zones (like cities)" import): IPv4 ranges of a project mapped to zone
// names as the user typed them.
#pragma once

#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "visitors/AddressRangeTable.h"
#include "visitors/ZoneManager.h"

namespace quarn {

// The file of a project's zones, in its folder.
inline constexpr char kCustomZoneFileName[] = "customZones.txt";

class CustomZoneManager : public ZoneManager {
  public:
    CustomZoneManager() = default;

    // Loads the zones of the range file (a missing file: no zones). Replaces what was loaded.
    // False when the file exists but cannot be read.
    bool Open(const std::filesystem::path& rangeFile);
    // Adds the ranges of an import file over the existing zones and saves them; when the save
    // fails nothing changes.
    RangeImportResult ImportRanges(const std::filesystem::path& importFile);

    const std::string& FindZone(std::string_view address, bool ipv6, int reserved = 0) const override;
    const std::string& FindZoneByNumber(std::uint32_t address) const override;
    // The number of ranges held; callers ask for zones only when it is above 0.
    std::size_t EntryCount() const override;
    const std::filesystem::path& RangeFile() const { return rangeFile_; }

  private:
    void RebuildNames();

    mutable std::shared_mutex mutex_;
    AddressRangeTable zones_;
    std::filesystem::path rangeFile_;
};

} // namespace quarn
