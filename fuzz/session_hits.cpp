// Arbitrary hit texts through one visitor session, then every whole-session analysis. The
// input is a list of hits separated by '\n'; each hit holds its fields separated by '\t'
// (URL, referrer, status, agent, user, cookie, host); the first byte chooses the settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/SpiderCollections.h"
#include "platform/Messages.h"
#include "scan/ClickPathSession.h"
#include "scan/SessionContext.h"
#include "scan/input/DataLog.h"
#include "store/DurationElement.h"
#include "store/TextDictionary.h"
#include "util/Calendar.h"
#include "visitors/SpiderCatalog.h"

namespace {

class Silent final : public quarn::MessageSink {
  public:
    quarn::MsgAnswer Show(const std::string&, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons) override {
        return quarn::MsgAnswer::Yes;
    }
};

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = text.find(sep)) != std::string_view::npos; text.remove_prefix(at + 1))
        parts.push_back(text.substr(0, at));
    parts.push_back(text);
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    quarn::SetMessageSink(&silent);
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    quarn::LookupCaches caches;
    quarn::PageIdSet pageIds;
    quarn::External404PageMap notFound;
    quarn::SessionScanContext ctx;
    ctx.caches = &caches;
    ctx.pageIds = &pageIds;
    ctx.external404 = &notFound;
    quarn::TextDictionary shortReferrers;
    ctx.shortReferers = &shortReferrers;
    quarn::SessionSettings& s = ctx.settings;
    s.siteDomain = "shop.example";
    s.subDomain = mode & 1;
    s.unicode = mode & 2;
    s.queryPolicy = (mode >> 2) & 3;
    s.osGoal = mode & 16;
    s.keepErrorHits = mode & 32;
    s.virtualHosts = {{"blog.example", "/blog/"}, {"x", "/"}};
    s.internalSearch = {"/s", "q=", "c=", "+", (mode >> 6) & 1};
    s.trackExitClicks = true;
    s.trackingFile = "/out.gif";
    s.markedReferrers = {"www.partner.example"};
    s.otherSources.rows = {{"Yahoo & Bing", "Substring", "src=y"}, {"Facebook", "Exact", "src=f"}};
    s.paidTag = {"camp", mode & 128 ? 1 : 0, (mode >> 3) % 3, (mode & 64) != 0, (mode & 4) != 0};
    for (const char* pattern : {"www.google.", "search.msn.", "search.yahoo.", "ask.", "x.", "bing."}) {
        quarn::SearchEngineDef e;
        e.pattern = pattern;
        s.engines.push_back(e);
    }
    bool robots = false;
    quarn::SpiderCollections spiders;
    quarn::SpiderCatalog catalog(robots, spiders);
    quarn::DataLog reader(quarn::DataLog::OneLine{}, "");
    quarn::ClickPathSession session(ctx, &catalog, 0);

    std::tm base{};
    base.tm_year = 126;
    base.tm_mon = 1;
    base.tm_mday = 27;
    const std::int32_t start = quarn::DateToSeconds(base);
    int n = 0;
    for (std::string_view line : Split(input, '\n')) {
        if (++n > 200) break;
        std::vector<std::string_view> f = Split(line, '\t');
        f.resize(7);
        quarn::LogHit& hit = reader.MutableHit();
        hit = quarn::LogHit{};
        quarn::SecondsToDate(start + n * 7 + (f[0].empty() ? 0 : static_cast<unsigned char>(f[0][0]) * 3600),
                             hit.dateTime);
        hit.url = f[0];
        hit.referrer = f[1];
        hit.status = f[2];
        hit.userAgent = f[3];
        hit.userName = f[4].empty() ? std::string_view("-") : f[4];
        hit.identityCookie = f[5];
        hit.hasCookie = !f[5].empty();
        hit.virtualHost = f[6];
        hit.hitKind = 1 + n % 3;
        hit.head = n % 5 == 0;
        hit.aol = n % 11 == 0;
        hit.clientAddress = "10.0.0.1";
        hit.lineText = std::string(line);
        session.AnalyseHit(reader, n % 2 == 0, 1.5, 0);
    }
    session.IsRobotByBehaviour();
    session.ConsolidatePaidClickRecords();
    session.ConsolidateMarkedReferrerHits();
    session.MatchPaidClickRecords("google");
    quarn::PageDurationTable durations;
    session.AddPageDurations(durations);
    quarn::LandingTable landings;
    session.AddPaidRecordLandings(landings);
    session.AddMarkedReferrerLandings(landings);
    session.AddPaidHitLandings(landings);
    session.GetPageSpan();
    session.GetDuration();
    return 0;
}
