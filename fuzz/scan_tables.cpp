// Arbitrary log lines through the scan tables: the hit-level filters, the visitor keys and
// identity links, session cutting (with and without several servers), the sessions' per-hit
// analysis, then the visitor-level filters and the spider classification of every session. The
// first byte chooses the filters and switches; the rest are lines separated by '\n'.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/SpiderCollections.h"
#include "platform/Messages.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "scan/SessionFilters.h"
#include "scan/input/DataLog.h"
#include "scan/input/ReaderCookieNames.h"
#include "visitors/SpiderCatalog.h"

namespace {

class Silent final : public quarn::MessageSink {
  public:
    quarn::MsgAnswer Show(const std::string&, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons) override {
        return quarn::MsgAnswer::Yes;
    }
};

quarn::GlobalFilter Filter(int type, bool exclude, std::string t1, std::int32_t l1 = 0, std::int32_t l2 = 0) {
    quarn::GlobalFilter f;
    f.type = static_cast<std::int16_t>(type);
    f.status = exclude;
    f.target_str1 = std::move(t1);
    f.target_long1 = l1;
    f.target_long2 = l2;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    quarn::SetMessageSink(&silent);
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        lines.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }

    quarn::LogReaderSettings settings;
    settings.aolRanges = {"152.163.0 152.163.255"};
    quarn::DataLog log(std::move(lines), settings);
    quarn::ReaderCookieNames cookies{"uid", "sid", (mode & 1) != 0};
    log.SetScanLinks(&cookies, nullptr);
    int order = -1;
    if (!log.DetectLogFormat(order, -1)) return 0;

    quarn::GlobalFilterList filters;
    if (mode & 2) filters.push_back(Filter(10, false, "/shop"));
    if (mode & 4) filters.push_back(Filter(8, true, "4XX"));
    if (mode & 8) filters.push_back(Filter(5, false, "", 0, 0x7fffffff));
    if (mode & 16) filters.push_back(Filter(15, false, "/a"));
    if (mode & 32) filters.push_back(Filter(2, true, "10.0.0.1", 0x0A000001));

    quarn::LookupCaches caches;
    quarn::SessionScanContext sessions;
    sessions.caches = &caches;
    sessions.settings.siteDomain = "shop.example";
    sessions.filters = &filters;
    quarn::VisitorFilterContext filterContext;
    filterContext.filterOr = (mode & 64) != 0;
    filterContext.pages = &caches.pages;
    sessions.filterContext = &filterContext;
    bool robotsTxt = false;
    sessions.scanRobotsTxt = &robotsTxt;
    quarn::SpiderCollections spiderDefs;
    spiderDefs.patterns = {{"bot", "Bot"}};
    quarn::SpiderCatalog spiders(robotsTxt, spiderDefs);

    quarn::ScanTableContext ctx;
    ctx.reader = &log;
    ctx.sessions = &sessions;
    ctx.severalServers = (mode & 128) != 0;
    ctx.filterOr = filterContext.filterOr;
    quarn::EntryPage root(ctx, &spiders);
    root.SetMode(true);
    quarn::TableVectorOfFields prototype(ctx);
    prototype.SetMark(true);
    prototype.SetFields({&root});
    quarn::TableOfTables visitors(ctx, &prototype);
    visitors.SetGlobalFilters(filters);

    bool complete = true;
    for (int n = 0; n < 2000; ++n) {
        const int r = log.ParseNextRecord(complete);
        if (r == quarn::kParseEnd) break;
        if (r != quarn::kParseRecord) continue;
        // The scan lends the record's time to the tables; every other record takes the reader's.
        std::optional<quarn::KnownRecordTime> known;
        if (n % 2 == 0) known.emplace(ctx, log.GetRecordTime());
        visitors.ProcessRecord();
    }
    for (std::int32_t i = 0; i <= root.GetLastEntryIndex(); ++i) {
        quarn::ClickPathSession& s = *root.GetEntryAt(i)->GetSession();
        s.IsRobotByBehaviour();
        quarn::SessionMatchesFilters(s, &filters, nullptr, &filterContext, false);
        quarn::SessionClassifySpider(s, &spiders, robotsTxt, &filters, &filterContext);
    }
    return 0;
}
