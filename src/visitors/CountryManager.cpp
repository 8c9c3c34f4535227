#include "visitors/CountryManager.h"

#include <mutex>

#include "platform/AsciiText.h"
#include "util/ClientAddress.h"

namespace quarn {

namespace fs = std::filesystem;

std::vector<fs::path> CountryManager::DefaultDatabaseFolders(const fs::path& dataFolder) {
    return {dataFolder / "db", fs::path(kSystemGeoIpFolder)};
}

fs::path CountryManager::DefaultRangeFile(const fs::path& dataFolder) {
    return dataFolder / "db" / kCountryRangeFileName;
}

std::string ImportedCountryName(std::string_view name, std::string_view code) {
    if (const std::string& byCode = CountryNameOfCode(code); !byCode.empty()) {
        return byCode;
    }
    if (const std::string& byName = CountryNameOfCode(name); name.size() == 2 && !byName.empty()) {
        return byName;
    }
    return ToUpperAscii(name);
}

bool CountryManager::Open(const std::vector<fs::path>& databaseFolders, const fs::path& rangeFile) {
    std::unique_lock lock(mutex_);
    databases_.OpenCountries(databaseFolders);
    rangeFile_ = rangeFile;
    imported_.Clear();
    imported_.Load(rangeFile_);
    RebuildNames();
    return !names_.empty() || !imported_.Empty();
}

void CountryManager::RebuildNames() {
    names_.clear();
    if (databases_.CountryOpen() || databases_.CountryV6Open()) {
        for (const auto& [name, code] : AllCountryNames()) {
            names_.emplace(name, code);
        }
    }
    for (const AddressRangeTable::Segment& s : imported_.Segments()) {
        if (names_.find(s.name) == names_.end()) {
            std::string code;
            for (const auto& [name, c] : AllCountryNames()) {
                if (name == s.name) {
                    code = c;
                    break;
                }
            }
            names_.emplace(s.name, code);
        }
    }
}

RangeImportResult CountryManager::ImportRanges(const fs::path& importFile) {
    std::unique_lock lock(mutex_);
    AddressRangeTable updated = imported_;
    RangeImportResult result = ReadRangeImport(
        importFile, [&](const std::string& name, const std::string& code, std::uint32_t first,
                        std::uint32_t last) { updated.Add(first, last, ImportedCountryName(name, code)); });
    if (!result.opened || result.ranges == 0) {
        return result;
    }
    result.saved = updated.Save(rangeFile_);
    if (result.saved) {
        imported_ = std::move(updated);
        RebuildNames();
    }
    return result;
}

const std::string& CountryManager::FindZoneByNumber(std::uint32_t address) const {
    std::shared_lock lock(mutex_);
    if (const std::string* name = imported_.Find(address)) {
        return *name;
    }
    const std::string& name = CountryNameOfCode(CountryCodeOfId(databases_.CountryIdOf(address)));
    return name.empty() ? Unresolved() : name;
}

const std::string& CountryManager::FindZone(std::string_view address, bool ipv6, int) const {
    std::uint32_t number = 0;
    if (ZoneAddressNumber(address, ipv6, number)) {
        return FindZoneByNumber(number);
    }
    if (ipv6 || IsIpv6Text(address)) {
        std::shared_lock lock(mutex_);
        const std::string& name = CountryNameOfCode(CountryCodeOfId(databases_.CountryIdOfV6(address)));
        return name.empty() ? Unresolved() : name;
    }
    return Unresolved();
}

std::size_t CountryManager::EntryCount() const {
    std::shared_lock lock(mutex_);
    const bool database = databases_.CountryOpen() || databases_.CountryV6Open();
    return imported_.SegmentCount() + (database ? AllCountryNames().size() : 0);
}

std::size_t CountryManager::ImportedRangeCount() const {
    std::shared_lock lock(mutex_);
    return imported_.SegmentCount();
}

std::string CountryManager::CodeOfName(std::string_view name) const {
    std::shared_lock lock(mutex_);
    auto it = names_.find(name);
    return it == names_.end() ? std::string() : it->second;
}

} // namespace quarn
