#include "app/ClickAbuseCommand.h"

#include <optional>

#include "app/CDaoViewDoc.h"
#include "clickpath/HttpExchanges.h"
#include "clickpath/VisitorLocation.h"
#include "clickpath/WebServices.h"
#include "ppc/ClickAbuseEngineReport.h"
#include "ppc/DisplayNetworkExchange.h"
#include "scan/ScanFiles.h"
#include "scan/ScanProgress.h"
#include "util/ClientAddress.h"
#include "util/SiteContext.h"
#include "visitors/GeoIpDatabases.h"

namespace quarn {

ClickAbuseSources ClickAbuseSourcesOf(CDaoViewDoc& doc, int reportId) {
    ClickAbuseSources sources;
    sources.reportId = reportId;
    sources.clickPathStore = ClickPathStorePath(doc.runStorePath);
    sources.workFolder = sources.clickPathStore.parent_path();
    sources.resultStore = doc.resultStorePath;
    sources.proxyFolder = doc.GetDataFolder() / "default";
    sources.now = CurrentCalendarMinute();
    const auto& definitions = doc.project.reportDefinitions;
    if (const auto it = definitions.find(reportId); it != definitions.end()) sources.definition = &it->second;
    if (const auto it = definitions.find(8); it != definitions.end()) sources.countryDefinition = &it->second;
    sources.goals = &doc.run.goals;
    sources.siteDomain = CurrentSite().siteDomain;
    return sources;
}

PlaceLookup DocumentPlaceLookup(const CDaoViewDoc& doc) {
    const GeoIpDatabases* geo = &doc.run.geoIp;
    if (!geo->CityOpen()) return {};
    VisitorLocationSources sources;
    sources.geoIp = [geo](std::string_view address, std::string& city, std::string& region,
                          std::string& org) {
        std::string country;
        LookupVisitorGeoIp(address, city, region, org, country, *geo);
    };
    sources.rangeFile = doc.GetDataFolder() / "default" / "cities.DAT";
    return [sources](const std::string& address, VisitorPlace& place) {
        std::string org;
        return LookupVisitorLocation(address, place.city, place.region, org, sources);
    };
}

void ExchangeDisplayNetworkStats(CDaoViewDoc& doc, ClickFraudEngine& engine, const ClickAbuseSources& sources,
                                 WebServiceLink* link) {
    DisplayExchangeInput input;
    input.visitors = &engine.Visitors();
    input.adStats = &engine.SiteAdStats();
    input.siteDomain = sources.siteDomain;
    input.firstDateText = doc.GetFirstDateText();
    input.lastDateText = doc.GetLastDateText();
    input.paidVisitorFile = sources.workFolder / PaidVisitorFileName(kDisplayNetworkReportId);
    input.confMdb = doc.ConfPath();
    DisplayExchangeServices services;
    // No service configured: nothing is asked or sent.
    services.link = ServiceUrl("/").empty() ? nullptr : link;
    services.serviceName = CurrentWebServiceSettings().serviceAddress;
    services.loadPermission = [&doc] { return doc.LoadPermissionToTransmit(); };
    services.savePermission = [&doc](int answer) { doc.SavePermissionToTransmit(answer); };
    services.saveScores = [&doc](const std::map<std::string, std::int16_t>& scores) {
        doc.SaveBannedWebsite(scores);
    };
    quarn::ExchangeDisplayNetworkStats(input, services);
}

CountryLookup DocumentCountryLookup(const CDaoViewDoc& doc) {
    const CountryManager& countries = doc.run.countries;
    return [&countries](const std::string& address, bool ipv6) {
        const std::string& zone = countries.FindZone(address, ipv6);
        return zone.empty() ? std::string("UNRESOLVED") : zone;
    };
}

bool RunClickAbuseCommand(CDaoViewDoc& doc, const std::string& variant, const ClickAbuseCommandHooks& hooks) {
    const int reportId = doc.currentReportId;
    if (reportId != kPaidSearchReportId && reportId != kPaidReferrerReportId &&
        reportId != kDisplayNetworkReportId)
        return false;

    std::optional<ClickAbuseReport> report;
    JobRequest request;
    request.jobText = "Extracting user's sessions to build reports, please wait";
    doc.Ui().RunJob(request, [&](JobHost& host) {
        FinishedGuard finished(host);
        ClickAbuseServices services = hooks.services;
        const auto status = [&host](const std::string& text) { host.SetProgressText(text); };
        services.status = status;
        const ClickAbuseSources sources = ClickAbuseSourcesOf(doc, reportId);
        ClickFraudEngine engine(sources, services);
        if (engine.LoadFailed() || host.CancelRequested()) return;
        ClickAbuseReportServices reportServices;
        reportServices.status = status;
        reportServices.workFolder = sources.workFolder;
        reportServices.country = DocumentCountryLookup(doc);
        reportServices.bannedScores = &doc.Config().ratedWebsites;
        reportServices.locate = DocumentPlaceLookup(doc);
        const Ipv6RecordFile ipv6(sources.clickPathStore.parent_path());
        reportServices.ipv6 = &ipv6;
        HttpWebServiceLink link(&TheScanProgress().cancelFlag);
        if (reportId == kDisplayNetworkReportId && hooks.displayExchange)
            reportServices.exchange = [&] { ExchangeDisplayNetworkStats(doc, engine, sources, &link); };
        ClickAbuseReport built = BuildEngineReport(engine, variant, reportServices);
        if (!host.CancelRequested()) report = std::move(built);
    });
    // Cancel shows no window; the flag is left clear for the next job.
    const bool cancelled = TheScanProgress().cancelFlag.exchange(false);
    const bool shown = report && !cancelled && hooks.showReport;
    if (shown) hooks.showReport(*report);

    // The keyword-exclusion offer follows even when the engine stopped.
    if (reportId == kPaidSearchReportId && hooks.keywordExclusion) hooks.keywordExclusion();
    return shown;
}

} // namespace quarn
