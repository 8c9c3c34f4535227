#include "clickpath/VisitorLocation.h"

#include <fstream>

#include "platform/Bytes.h"
#include "util/ClientAddress.h"

namespace quarn {

namespace {

constexpr std::size_t kRecord = 20;

struct RangeRecord {
    std::uint32_t first = 0, last = 0;
    std::int32_t city = 0, region = 0, org = 0;
};

bool ReadRecord(std::ifstream& in, std::uint64_t index, RangeRecord& r) {
    unsigned char b[kRecord];
    in.seekg(static_cast<std::streamoff>(index * kRecord));
    if (!in.read(reinterpret_cast<char*>(b), kRecord)) return false;
    r.first = le::GetU32(b);
    r.last = le::GetU32(b + 4);
    r.city = le::GetI32(b + 8);
    r.region = le::GetI32(b + 12);
    r.org = le::GetI32(b + 16);
    return true;
}

std::string Entry(const std::vector<std::string>* table, std::int32_t n) {
    if (!table || n < 1 || static_cast<std::size_t>(n) >= table->size()) return {};
    return (*table)[static_cast<std::size_t>(n)];
}

} // namespace

const std::vector<std::string>& VisitorRegionNames() {
    static const std::vector<std::string> names = {"",
                                                   "Ile-de-France",
                                                   "Rhone-Alpes",
                                                   "Midi-Pyrenees",
                                                   "Provence-Alpes-Cote d'Azur",
                                                   "Nord-Pas-de-Calais",
                                                   "Languedoc-Roussillon",
                                                   "Aquitaine",
                                                   "Alsace",
                                                   "Centre Val de Loire",
                                                   "N/A",
                                                   "Pays de la Loire",
                                                   "Corse",
                                                   "Haute-Normandie",
                                                   "Bourgogne",
                                                   "Basse-Normandie",
                                                   "Poitou-Charentes",
                                                   "Bretagne",
                                                   "Limousin",
                                                   "Auvergne",
                                                   "Picardie",
                                                   "Franche-Comte",
                                                   "Champagne-Ardenne",
                                                   "Lorraine",
                                                   "West-Vlaanderen",
                                                   "Oost-Vlaanderen",
                                                   "Bruxelles Hoofdstedelijk Gewest",
                                                   "Hainaut",
                                                   "Antwerpen",
                                                   "Brabant",
                                                   "Limburg",
                                                   "Luxembourg",
                                                   "Namur",
                                                   "Vlaams-Brabant",
                                                   "Brabant Wallon",
                                                   "Liege",
                                                   "Ontario",
                                                   "Nouvelle Ecosse",
                                                   "Alberta",
                                                   "Qu\xe9"
                                                   "bec",
                                                   "Colombie Britannique",
                                                   "Saskatchewan",
                                                   "Manitoba",
                                                   "Terre-Neuve",
                                                   "Ile du Prince Edouard",
                                                   "Nouveau Brunswick",
                                                   "Nunavut",
                                                   "Northwest Territories",
                                                   "Yukon"};
    return names;
}

bool LookupVisitorLocation(std::string_view address, std::string& city, std::string& region, std::string& org,
                           const VisitorLocationSources& s, std::int32_t* organisationNumber) {
    if (s.geoIp) {
        s.geoIp(address, city, region, org);
        if (!city.empty()) return true;
    }
    if (!s.organisation || s.rangeFile.empty()) return false;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(s.rangeFile, ec);
    if (ec) return false;
    const std::uint64_t n = size / kRecord;
    bool found = false;
    RangeRecord hit;
    bool ok = false;
    std::string v6;
    const std::uint32_t number = ParseIpAddress(address, ok, v6);
    if (ok && v6.empty() && n > 0) {
        std::ifstream in(s.rangeFile, std::ios::binary); // read-only
        if (in) {
            // The last record whose first address is not above the number.
            std::uint64_t lo = 0, hi = n;
            bool failed = false;
            while (lo < hi) {
                const std::uint64_t mid = lo + (hi - lo) / 2;
                RangeRecord r;
                if (!ReadRecord(in, mid, r)) {
                    failed = true;
                    break;
                }
                if (r.first <= number)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (!failed && lo > 0 && ReadRecord(in, lo - 1, hit) && hit.first <= number && number <= hit.last)
                found = true;
        }
    }
    if (found) {
        city = Entry(s.cities, hit.city);
        region = Entry(&VisitorRegionNames(), hit.region);
        if (organisationNumber) *organisationNumber = hit.org;
        org = hit.org >= 1 ? s.organisation(hit.org) : std::string();
    }
    if (city == "N/A" && region == "N/A") return false;
    if (city == "N/A") city.clear();
    if (region == "N/A") region.clear();
    if (city.empty() && region.empty()) return false;
    return found;
}

} // namespace quarn
