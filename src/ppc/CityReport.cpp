#include "ppc/CityReport.h"

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/Bytes.h"
#include "ppc/CityTable.h"
#include "reports/ClickPathRefs.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/GlobalReports.h"
#include "reports/ResultReader.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "util/ClientAddress.h"

namespace quarn {

namespace {

constexpr int kMasterSession = 4, kMasterIp = 20, kMasterPages = 36, kMasterSpider = 38;
constexpr int kCountriesReport = 8;

std::string Share(const char* format, std::size_t done, std::size_t total) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, total ? 100.0 * static_cast<double>(done) / total : 0.0);
    return buf;
}

// A place and what its paid clicks showed.
struct Place {
    LocationStats stats;
    std::unordered_set<std::int32_t> sessions; // the distinct paid visitors counted
};

// Places by their key texts; the order of first appearance is kept for equal ratios.
class Places {
  public:
    Place* Find(const std::string& a, const std::string& b) {
        const auto it = index_.find(a + '\n' + b);
        return it == index_.end() ? nullptr : &places_[it->second];
    }
    Place& Add(const std::string& a, const std::string& b) {
        index_.emplace(a + '\n' + b, places_.size());
        return places_.emplace_back();
    }
    std::vector<Place>& All() { return places_; }

  private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Place> places_;
};

void Count(Place& place, const ClickAbuseRecord& click) {
    const bool repeat = !place.sessions.insert(click.session).second;
    LocationStats& s = place.stats;
    s.clickDetails.push_back({click.clickTime, click.address, click.referrer});
    ++s.paidClicks;
    if (repeat) return;
    if (click.cookie.size() > 1) ++s.visitorsWithCookie;
    ++s.paidVisitors;
    if (click.converted) ++s.convertedVisitors;
}

// The kept places by ascending ratio of paid visitors to located sessions; places without
// located sessions, or with more paid visitors than sessions, are left out.
std::vector<LocationStats> ByRatio(std::vector<Place>& places) {
    std::multimap<double, const LocationStats*> ordered;
    for (const Place& p : places) {
        if (p.stats.paidClicks < kMinimumPlaceClicks || p.stats.totalVisitors <= 0) continue;
        const double ratio = static_cast<double>(p.stats.paidVisitors) / p.stats.totalVisitors;
        if (ratio < 0 || ratio > kHighestPlaceRatio) continue;
        ordered.emplace(ratio, &p.stats);
    }
    std::vector<LocationStats> out;
    for (const auto& entry : ordered)
        out.push_back(*entry.second);
    return out;
}

void WriteTable(bool cities, const std::vector<LocationStats>& places, SectionTexts& out,
                const std::function<void(const std::string&)>& status) {
    CityTableTexts texts;
    texts.htmlListing = "<br>\n";
    texts.htmlTable =
        "<b><center>PPC clics vs non Paid Clicks per cities<br>A ratio (nb visitors with ppc clics) / "
        "(nb total visitors) close to 1 is bad unless if most of your visitors comes from paid "
        "searches </center></b>";
    BuildCityTable(cities, places, texts, "Building Report on Cities, part 3:", status);
    out.text = std::move(texts.text);
    out.csv = texts.csv + texts.csvListing;
    out.html = texts.htmlTable + texts.htmlListing;
}

} // namespace

CountrySessions CollectCountrySessions(const std::set<std::string>& countries,
                                       const CitySessionSources& sources,
                                       const std::function<void(const std::string&)>& status) {
    CountrySessions out;
    if (countries.empty()) return out;
    auto reader = ResultReader::Open(sources.resultStore, kCountriesReport, sources.countryDefinition);
    if (!reader) return out;
    auto rows = reader->ReadAllRows();
    const std::optional<RefRows> refs =
        ReadRefBlock(ClickPathRefsFileFor(sources.resultStore, kCountriesReport, sources.cumulativeRefs),
                     kCountriesReport);
    if (!rows || !refs) return out;
    std::unordered_map<std::int32_t, std::string> countryOf; // session -> country
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const std::string country(rows->Text(i, 0));
        if (countries.count(country) == 0) continue;
        const auto found = refs->find(rows->Key(i));
        if (found == refs->end()) continue;
        for (const std::int32_t session : found->second)
            if (session >= 0) countryOf.emplace(session, country);
    }
    if (countryOf.empty()) return out;

    DBInterface store;
    if (store.openDatabase(sources.clickPathStore) != 0) return out;
    FieldList fields;
    if (store.getFieldsFromTable(sources.clickPathStore, kClickPathMasterTable, fields) == 0) {
        DBResultSet master(fields);
        if (store.select(sources.clickPathStore, kClickPathMasterTable, master.getRecordSize(), master) ==
            0) {
            const std::size_t total = master.getCount();
            std::size_t done = 0;
            for (bool ok = master.moveFirst(); ok; ok = master.moveNext(), ++done) {
                if (status && done % 250 == 0)
                    status(Share("Building Report on Cities, part 2: %3.2f %%", done, total));
                const unsigned char* p = master.getCurrentRecord();
                const auto country = countryOf.find(le::GetI32(p + kMasterSession));
                if (country == countryOf.end()) continue;
                CountrySession s;
                FormatIpAddress(s.address, le::GetU32(p + kMasterIp), le::GetU16(p + kMasterSpider),
                                sources.ipv6);
                s.pages = le::GetI16(p + kMasterPages);
                out[country->second].push_back(std::move(s));
            }
        }
    }
    store.closeDatabase(sources.clickPathStore);
    return out;
}

void BuildCityReport(const CityReportInput& input, SectionTexts& cities, SectionTexts& regions) {
    const auto status = [&](const std::string& text) {
        if (input.status) input.status(text);
    };
    std::unordered_map<std::string, std::optional<VisitorPlace>> located;
    const auto locate = [&](const std::string& address) -> const VisitorPlace* {
        auto [it, added] = located.try_emplace(address);
        if (added && input.locate) {
            VisitorPlace place;
            if (input.locate(address, place)) it->second = std::move(place);
        }
        return it->second ? &*it->second : nullptr;
    };

    // Pass 1: the paid clicks by place.
    Places byCity, byRegion;
    const std::size_t clicks = input.byCountry ? input.byCountry->size() : 0;
    std::size_t n = 0;
    if (input.byCountry) {
        for (const auto& [country, click] : *input.byCountry) {
            if (n % 50 == 0)
                status("Building Report on Cities, part 1, Line num:" + std::to_string(n) + " of " +
                       std::to_string(clicks));
            ++n;
            if (country.empty()) continue;
            const VisitorPlace* place = locate(click.address);
            if (!place) continue;
            Place* city = byCity.Find(place->city, place->region);
            if (!city) {
                city = &byCity.Add(place->city, place->region);
                city->stats.country = place->city == "N/A" ? "No country" : country;
                city->stats.city = place->city;
                city->stats.region = place->region;
            }
            Count(*city, click);
            if (place->region.empty()) continue;
            Place* region = byRegion.Find(place->region, country);
            if (!region) {
                region = &byRegion.Add(place->region, country);
                region->stats.country = country;
                region->stats.city = place->city;
                region->stats.region = place->region;
            }
            Count(*region, click);
        }
    }

    // Pass 2: the run's sessions of the countries that hold a kept city.
    status("Building Report on Cities, part 2:");
    std::set<std::string> countries;
    for (const Place& p : byCity.All())
        if (p.stats.paidClicks >= kMinimumPlaceClicks) countries.insert(p.stats.country);
    const CountrySessions sessions =
        input.countrySessions ? input.countrySessions(countries) : CountrySessions{};

    // Pass 3: every one of those sessions where it is located.
    std::size_t done = 0;
    for (const auto& [country, list] : sessions) {
        if (done++ % 50 == 0)
            status(Share("Building Report on Cities, part 2: %3.2f %%", done - 1, sessions.size()));
        for (const CountrySession& s : list) {
            const VisitorPlace* place = locate(s.address);
            if (!place) continue;
            for (Place* p :
                 {byCity.Find(place->city, place->region), byRegion.Find(place->region, country)}) {
                if (!p || p->stats.paidClicks < kMinimumPlaceClicks) continue;
                ++p->stats.totalVisitors;
                p->stats.totalPages += s.pages;
            }
        }
    }

    WriteTable(true, ByRatio(byCity.All()), cities, input.status);
    WriteTable(false, ByRatio(byRegion.All()), regions, input.status);
}

} // namespace quarn
