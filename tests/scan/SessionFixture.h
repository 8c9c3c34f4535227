// A visitor session on its own context and caches, fed hit by hit from one reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/SpiderCollections.h"
#include "scan/ClickPathSession.h"
#include "scan/SessionContext.h"
#include "scan/input/DataLog.h"
#include "util/Calendar.h"
#include "visitors/SpiderCatalog.h"

namespace quarn::test {

struct SessionHit {
    std::int32_t second = 0; // from the fixture's base time
    std::string url = "/index.html";
    std::string status = "200";
    int kind = 1; // 1 page, 2 file, 3 resource
    std::string referrer = "-";
    bool key = true;
    std::string agent = "Mozilla/5.0 (X11; rv:1.0)";
    std::string user = "-";
    std::string address = "10.0.0.1";
    bool head = false;
    std::int64_t bytes = 1000;
    std::string cookie; // the identity cookie value, empty for none
    std::string host;   // the record's virtual host
    bool proxy = false; // the client is a proxy of the dial-up provider
    int month = -1;     // another date (month 0-11 and day, at noon) instead of the base
    int day = -1;
};

class SessionFixture {
  public:
    static constexpr const char* kDomain = "shop.example";

    SessionFixture() : catalog_(robots_, spiders_), reader_(DataLog::OneLine{}, "") {
        ctx.caches = &caches;
        ctx.pageIds = &pageIds;
        ctx.external404 = &external404;
        ctx.settings.siteDomain = kDomain;
        std::tm base{};
        base.tm_year = 126;
        base.tm_mon = 2;
        base.tm_mday = 15;
        base.tm_hour = 10;
        baseTime = DateToSeconds(base);
    }

    ClickPathSession& Session() {
        if (!session_) session_ = std::make_unique<ClickPathSession>(ctx, &catalog_, 0);
        return *session_;
    }
    // A new session on the same context (the scan-wide values stay).
    ClickPathSession& NextSession() {
        session_.reset();
        return Session();
    }

    void Feed(const SessionHit& h) {
        LogHit& hit = reader_.MutableHit();
        hit = LogHit{};
        std::int32_t start = baseTime;
        if (h.month >= 0) {
            std::tm date{};
            date.tm_year = 126;
            date.tm_mon = h.month;
            date.tm_mday = h.day;
            date.tm_hour = 12;
            start = DateToSeconds(date);
        }
        SecondsToDate(start + h.second, hit.dateTime);
        hit.url = h.url;
        hit.status = h.status;
        hit.hitKind = h.kind;
        hit.referrer = h.referrer;
        hit.userAgent = h.agent;
        hit.userName = h.user;
        hit.clientAddress = h.address;
        hit.head = h.head;
        hit.bytesSent = h.bytes;
        hit.lineText = h.address + " - - " + h.url;
        hit.hasCookie = !h.cookie.empty();
        hit.identityCookie = h.cookie;
        hit.virtualHost = h.host;
        hit.aol = h.proxy;
        Session().AnalyseHit(reader_, h.key, static_cast<double>(h.bytes) / 1000.0, 0);
    }
    void Feed(const std::vector<SessionHit>& hits) {
        for (const SessionHit& h : hits)
            Feed(h);
    }
    DataLog& Reader() { return reader_; }

    std::string PageText(std::int32_t id) const {
        const auto t = caches.pages.Text(id);
        return t ? std::string(*t) : std::string("?");
    }
    std::string ReferrerText(std::int32_t id) const {
        const auto t = caches.refererPages.Text(id);
        return t ? std::string(*t) : std::string("?");
    }

    LookupCaches caches;
    PageIdSet pageIds;
    External404PageMap external404;
    SessionScanContext ctx;
    std::int32_t baseTime = 0;

  private:
    bool robots_ = false;
    SpiderCollections spiders_;
    SpiderCatalog catalog_;
    DataLog reader_;
    std::unique_ptr<ClickPathSession> session_;
};

inline std::string Ext(const std::string& path) { return "http://www.other-site.example" + path; }
inline std::string Own(const std::string& path) {
    return std::string("http://www.") + SessionFixture::kDomain + path;
}

} // namespace quarn::test
