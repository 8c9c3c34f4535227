#include "visitors/CustomZoneManager.h"

#include <mutex>

namespace quarn {

namespace fs = std::filesystem;

bool CustomZoneManager::Open(const fs::path& rangeFile) {
    std::unique_lock lock(mutex_);
    rangeFile_ = rangeFile;
    zones_.Clear();
    const bool ok = zones_.Load(rangeFile_);
    RebuildNames();
    return ok;
}

void CustomZoneManager::RebuildNames() {
    names_.clear();
    for (const AddressRangeTable::Segment& s : zones_.Segments()) {
        names_.emplace(s.name, std::string());
    }
}

RangeImportResult CustomZoneManager::ImportRanges(const fs::path& importFile) {
    std::unique_lock lock(mutex_);
    AddressRangeTable updated = zones_;
    RangeImportResult result =
        ReadRangeImport(importFile, [&](const std::string& name, const std::string&, std::uint32_t first,
                                        std::uint32_t last) { updated.Add(first, last, name); });
    if (!result.opened || result.ranges == 0) {
        return result;
    }
    result.saved = updated.Save(rangeFile_);
    if (result.saved) {
        zones_ = std::move(updated);
        RebuildNames();
    }
    return result;
}

const std::string& CustomZoneManager::FindZoneByNumber(std::uint32_t address) const {
    std::shared_lock lock(mutex_);
    const std::string* name = zones_.Find(address);
    return name ? *name : Unresolved();
}

const std::string& CustomZoneManager::FindZone(std::string_view address, bool ipv6, int) const {
    std::uint32_t number = 0;
    return ZoneAddressNumber(address, ipv6, number) ? FindZoneByNumber(number) : Unresolved();
}

std::size_t CustomZoneManager::EntryCount() const {
    std::shared_lock lock(mutex_);
    return zones_.SegmentCount();
}

} // namespace quarn
