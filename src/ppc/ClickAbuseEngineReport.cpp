#include "ppc/ClickAbuseEngineReport.h"

#include <unordered_map>

#include "ppc/BrowserSection.h"
#include "ppc/CountrySection.h"
#include "ppc/ImageProxySections.h"
#include "ppc/ReferrerRating.h"
#include "reports/PaidVisitorFiles.h"
#include "store/LookupCaches.h"

namespace quarn {

ClickAbuseReport BuildEngineReport(ClickFraudEngine& engine, const std::string& rowText,
                                   const ClickAbuseReportServices& services) {
    const CountryLookup country =
        services.country ? services.country
                         : CountryLookup([](const std::string&, bool) { return std::string("UNRESOLVED"); });
    if (engine.ConversionGoalType() != -1) engine.FindConversions();
    const PaidClickMaps maps = engine.BuildClickMaps(rowText, country);

    ClickAbuseFrameInput in;
    in.reportId = engine.ReportId();
    in.maps = &maps;
    in.proxies = &engine.Proxies();
    in.translators = &engine.Translators();
    in.paidSessions = &engine.Visitors().paidSessions;
    in.rows.shared = &engine.SharedRanges();
    in.rows.proxies = &engine.Proxies();
    std::unordered_map<std::int32_t, std::string> pages;
    if (services.pageName) {
        in.rows.pageName = services.pageName;
    } else {
        ReadNumberedTexts(
            engine.Sources().clickPathStore, kPagesTable,
            [&pages](std::int32_t id, std::string_view page) { pages.emplace(id, std::string(page)); });
        in.rows.pageName = [&pages](std::int32_t id) {
            const auto found = pages.find(id);
            return found == pages.end() ? std::string() : found->second;
        };
    }
    in.rows.unicodeProject = services.unicodeProject;
    in.status = services.status;

    ClickAbuseSectionBuilders builders;
    const std::string htmlDate = ClickAbusePeriodText(maps.periodStart, maps.periodEnd);
    builders.countries = [&](ClickAbuseReport& report) {
        BuildCountrySection(maps.byCountry, engine.CountryPageCounts(), htmlDate, report);
    };
    builders.referrers = [&](SectionTexts& out) {
        ReferrerRatingInput rating;
        rating.reportId = engine.ReportId();
        rating.noImagePages = &engine.NoImagePages();
        rating.byAddress = &maps.byAddress;
        rating.proxies = &engine.Proxies();
        rating.visitors = &engine.Visitors();
        rating.siteAdStats = &engine.SiteAdStats();
        rating.bannedScores = services.bannedScores;
        rating.exchange = services.exchange;
        rating.measure = services.measure;
        ReferrerDictionary dictionary;
        LoadReferersPpc(services.workFolder / kReferersPpcFileName, dictionary, &rating.names);
        RateReferrers(rating, out);
    };
    if (services.locate)
        builders.cities = [&](SectionTexts& cities, SectionTexts& regions) {
            CityReportInput city;
            city.byCountry = &maps.byCountry;
            city.locate = services.locate;
            city.status = services.status;
            city.countrySessions = [&](const std::set<std::string>& countries) {
                const ClickAbuseSources& s = engine.Sources();
                return CollectCountrySessions(
                    countries,
                    {s.resultStore, s.cumulativeRefs, s.clickPathStore, s.countryDefinition, services.ipv6},
                    services.status);
            };
            BuildCityReport(city, cities, regions);
        };
    builders.images = [&](ClickAbuseReport& report) { BuildImagesSection(engine.NoImagePages(), report); };
    builders.proxies = [&](ClickAbuseReport& report) {
        BuildProxiesSection(engine.ReportId(), engine.Visitors(), engine.Proxies(), maps.byAddress, htmlDate,
                            report);
    };
    builders.browsers = [&](std::string& text, std::string& csv) {
        BuildBrowserSection(engine.Visitors(), engine.BrowserNames(), country, text, csv);
    };
    return BuildClickAbuseReport(in, builders);
}

} // namespace quarn
