// Visitor sessions under load: generated hits of 50,000 visitors in about 60,000 sessions are
// analysed hit by hit (with 5 goal clones per session evaluating every hit), then every session
// runs its whole-session analyses. Memory is the resident growth over the generated input.
// Usage: session_bench [HITS] [nogoals]. Prints one "NAME key=value ..." line per figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/SpiderCollections.h"
#include "goals/ActionClasses.h"
#include "scan/ClickPathSession.h"
#include "scan/SessionContext.h"
#include "scan/input/DataLog.h"
#include "store/DurationElement.h"
#include "util/Calendar.h"
#include "visitors/SpiderCatalog.h"

using Clock = std::chrono::steady_clock;
using namespace quarn;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// CPU seconds of this thread: the figure that other work on the machine does not disturb.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// kB of /proc/self/status's field ("VmRSS:", "VmHWM:").
long StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::atol(line + std::strlen(field));
    std::fclose(f);
    return kb;
}

struct GenHit {
    std::int32_t time;
    std::int32_t session;
    std::uint16_t url;
    std::uint16_t referrer; // 0 none, 1 previous page, else an outside referrer
    std::uint16_t status;
    std::uint8_t kind;
    std::uint8_t query; // 0 none, else one of the query texts
};

struct Pools {
    std::vector<std::string> pages, resources, files, outside, agents, addresses, queries;
};

Pools MakePools(std::mt19937& rng, int visitors) {
    Pools p;
    for (int i = 0; i < 2000; ++i)
        p.pages.push_back("/shop/cat" + std::to_string(i % 40) + "/item" + std::to_string(i) + ".html");
    for (int i = 0; i < 500; ++i)
        p.resources.push_back("/img/p" + std::to_string(i) + ".jpg");
    for (int i = 0; i < 100; ++i)
        p.files.push_back("/files/sheet" + std::to_string(i) + ".pdf");
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 == 0)
            p.outside.push_back("http://www.google.com/search?q=red+shoes+" + std::to_string(i) + "&hl=en");
        else if (i % 7 == 0)
            p.outside.push_back("http://www.google.com/aclk?sa=l&ai=C" + std::to_string(i) +
                                "&num=1&q=cheap+shoes+" + std::to_string(i) + "&adurl=");
        else
            p.outside.push_back("http://www.site" + std::to_string(i) + ".example/links/page" +
                                std::to_string(i % 17) + ".html");
    }
    for (int i = 0; i < 200; ++i)
        p.agents.push_back(i % 25 == 0 ? "Mozilla/5.0 (compatible; ExampleBot/" + std::to_string(i) + ".0)"
                                       : "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:" + std::to_string(i) +
                                             ".0) Gecko/20100101 Firefox/" + std::to_string(i) + ".0");
    for (int i = 0; i < visitors; ++i)
        p.addresses.push_back(std::to_string(10 + i / 65536) + "." + std::to_string((i / 256) % 256) + "." +
                              std::to_string(i % 256) + "." + std::to_string(rng() % 250 + 1));
    for (int i = 0; i < 250; ++i)
        p.queries.push_back("id=" + std::to_string(i * 7919) + "&ref=" + std::to_string(i % 13));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    const long hitTotal = argc > 1 ? std::atol(argv[1]) : 1000000;
    const bool withGoals = !(argc > 2 && std::strcmp(argv[2], "nogoals") == 0);
    const int visitors = 50000;
    const int sessions = 60000; // 10,000 visitors come back once
    std::mt19937 rng(11);
    Pools pools = MakePools(rng, visitors);

    // Sessions: start times over one day, a visitor index, a hit count summing to hitTotal.
    std::vector<std::int32_t> start(sessions), visitor(sessions), agent(sessions);
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 4;
    day.tm_mday = 10;
    const std::int32_t base = DateToSeconds(day);
    for (int s = 0; s < sessions; ++s) {
        visitor[s] = s < visitors ? s : static_cast<int>(rng() % visitors);
        start[s] = base + static_cast<std::int32_t>(rng() % 80000);
        agent[s] = static_cast<int>(rng() % pools.agents.size());
    }
    std::vector<GenHit> gen;
    gen.reserve(hitTotal);
    for (long i = 0; i < hitTotal; ++i) {
        GenHit h{};
        h.session = static_cast<std::int32_t>(i % sessions);
        h.time = start[h.session] + static_cast<std::int32_t>((i / sessions) * (5 + rng() % 40));
        unsigned r = rng() % 100;
        h.kind = r < 45 ? 1 : (r < 90 ? 3 : 2);
        h.url = static_cast<std::uint16_t>(rng() % (h.kind == 1   ? pools.pages.size()
                                                    : h.kind == 3 ? pools.resources.size()
                                                                  : pools.files.size()));
        unsigned rr = rng() % 100;
        h.referrer =
            rr < 10 ? 0 : (rr < 80 ? 1 : static_cast<std::uint16_t>(2 + rng() % pools.outside.size()));
        unsigned st = rng() % 100;
        h.status = st < 90 ? 200 : (st < 95 ? 304 : (st < 98 ? 404 : 301));
        h.query = (h.kind == 1 && rng() % 10 == 0)
                      ? static_cast<std::uint8_t>(1 + rng() % pools.queries.size())
                      : 0;
        gen.push_back(h);
    }
    std::stable_sort(gen.begin(), gen.end(),
                     [](const GenHit& a, const GenHit& b) { return a.time < b.time; });

    SessionScanContext ctx;
    PageIdSet pageIds;
    ctx.pageIds = &pageIds;
    ctx.settings.siteDomain = "shop.example";
    ctx.settings.markedReferrers = {"www.site14.example"};
    for (const char* pattern : {"www.google.", "search.msn.", "search.yahoo."}) {
        SearchEngineDef e;
        e.pattern = pattern;
        ctx.settings.engines.push_back(e);
    }
    bool robots = false;
    SpiderCollections spiders;
    SpiderCatalog catalog(robots, spiders);
    DataLog reader(DataLog::OneLine{}, "");
    DataLog* current = &reader;

    std::vector<std::unique_ptr<Action>> prototypes;
    prototypes.push_back(std::make_unique<ActionVisitPage>("/shop/cat1/item41.html", 1));
    prototypes.push_back(std::make_unique<ActionVisitPage>("/shop/cat2/item2.html", 2));
    prototypes.push_back(std::make_unique<ActionVisitDirectory>("/files/", 3));
    prototypes.push_back(std::make_unique<ActionVisitPage>("/shop/cat7/item7.html", 4));
    prototypes.push_back(std::make_unique<ActionVisitDirectory>("/shop/cat9/", 5));

    struct Slot {
        std::unique_ptr<ClickPathSession> session;
        std::vector<std::unique_ptr<Action>> goals;
        std::int32_t lastPage = -1;
    };
    std::vector<Slot> slots(sessions);
    const long rssBefore = StatusKb("VmRSS:");

    const std::string own = "http://www.shop.example";
    std::string lastLine;
    auto t0 = Clock::now();
    const double cpu0 = CpuSeconds();
    for (const GenHit& g : gen) {
        Slot& slot = slots[g.session];
        if (!slot.session) {
            slot.session = std::make_unique<ClickPathSession>(ctx, &catalog, g.session);
            for (const auto& p : prototypes) {
                if (!withGoals) break;
                slot.goals.push_back(p->Clone());
                slot.goals.back()->SetContext(&current);
            }
        }
        LogHit& hit = reader.MutableHit();
        SecondsToDate(g.time, hit.dateTime);
        const std::string& url = g.kind == 1   ? pools.pages[g.url]
                                 : g.kind == 3 ? pools.resources[g.url]
                                               : pools.files[g.url];
        hit.url = url;
        if (g.query) {
            hit.url += '?';
            hit.url += pools.queries[g.query - 1];
        }
        if (g.referrer == 0)
            hit.referrer = "-";
        else if (g.referrer == 1)
            hit.referrer = own + (slot.lastPage >= 0 ? pools.pages[slot.lastPage] : "/");
        else
            hit.referrer = pools.outside[g.referrer - 2];
        hit.clientAddress = pools.addresses[visitor[g.session]];
        hit.userAgent = pools.agents[agent[g.session]];
        hit.status = std::to_string(g.status);
        hit.hitKind = g.kind;
        hit.userName = "-";
        hit.bytesSent = 2000 + g.url;
        hit.lineText.assign(hit.clientAddress).append(" - - ").append(url);
        slot.session->AnalyseHit(reader, g.kind == 1, hit.bytesSent / 1000.0, g.session);
        for (auto& goal : slot.goals)
            goal->Evaluate();
        if (g.kind == 1) slot.lastPage = g.url;
    }
    auto t1 = Clock::now();
    const double cpuHits = CpuSeconds() - cpu0;
    const long rssAfterHits = StatusKb("VmRSS:");

    long robotsFound = 0, trails = 0;
    PageDurationTable durations;
    LandingTable landings;
    for (Slot& slot : slots) {
        if (!slot.session) continue;
        ClickPathSession& s = *slot.session;
        if (s.IsRobotByBehaviour())
            ++robotsFound;
        else {
            ctx.pageTotal += s.GetNetHitCount();
            if (s.GetNetHitCount() > 0) ctx.resourceTotal += s.resourceCount;
        }
        s.ConsolidatePaidClickRecords();
        s.ConsolidateMarkedReferrerHits();
        if (s.BuildClickTrail() && !s.ClickTrail().empty()) ++trails;
        s.AddPageDurations(durations);
        s.AddPaidHitLandings(landings);
        s.AddMarkedReferrerLandings(landings);
    }
    auto t2 = Clock::now();
    const long rssAfterAll = StatusKb("VmRSS:");
    const long peak = StatusKb("VmHWM:");

    const double perHitSeconds = Seconds(t0, t1);
    const double millions = hitTotal / 1e6;
    std::printf("session_hits hits=%ld sessions=%d visitors=%d goals=%zu hits_per_s=%.0f cpu_hits_per_s=%.0f "
                "seconds=%.2f\n",
                hitTotal, sessions, visitors, withGoals ? prototypes.size() : 0, hitTotal / perHitSeconds,
                hitTotal / cpuHits, perHitSeconds);
    std::printf(
        "session_whole sessions=%d seconds=%.2f sessions_per_s=%.0f robots=%ld trails=%ld durations=%zu "
        "landings=%zu\n",
        sessions, Seconds(t1, t2), sessions / Seconds(t1, t2), robotsFound, trails, durations.size(),
        landings.size());
    const double perTenThousand = sessions / 10000.0;
    std::printf("session_memory peak_rss_mb=%.1f input_rss_mb=%.1f mb_per_million_hits=%.1f "
                "mb_per_10000_sessions=%.1f "
                "after_analyses_mb_per_million_hits=%.1f after_analyses_mb_per_10000_sessions=%.1f\n",
                peak / 1024.0, rssBefore / 1024.0, (rssAfterHits - rssBefore) / 1024.0 / millions,
                (rssAfterHits - rssBefore) / 1024.0 / perTenThousand,
                (rssAfterAll - rssBefore) / 1024.0 / millions,
                (rssAfterAll - rssBefore) / 1024.0 / perTenThousand);
    return 0;
}
