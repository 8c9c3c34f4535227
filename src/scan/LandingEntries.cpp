// The rows of the paid-visit report: per landing page, who arrived through a paid source and
// which resources they then requested from that page.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/ClickPathSession.h"

namespace quarn {
namespace {

constexpr std::string_view kTrackingImageName = "quarntim.gif";

struct LandingItem {
    std::int32_t time;
    std::int32_t pageId;
    const std::string* source;
};

} // namespace

static void AddLandings(const std::vector<LandingItem>& items, bool recordTimes,
                        const ClickPathSession& session, const LookupCaches& caches, std::string_view domain,
                        LandingTable& table) {
    for (const LandingItem& item : items) {
        const auto page = caches.pages.Text(item.pageId);
        if (!page) continue;
        LandingEntry e;
        e.time = session.firstHitTime;
        if (recordTimes && item.time > e.time) e.time = item.time;
        e.clientAddress = session.ClientAddress();
        e.source = *item.source;
        e.identity = session.IdentityCookie();
        e.items = static_cast<std::int16_t>(std::min<std::size_t>(items.size(), INT16_MAX));
        table.emplace(std::string(*page), std::move(e));
    }
    const std::string wwwPrefix = "http://www." + std::string(domain);
    const std::string plainPrefix = "http://" + std::string(domain);
    auto lastWithKey = [&](std::string_view key) -> LandingEntry* {
        auto range = table.equal_range(key);
        if (range.first == range.second) return nullptr;
        return &std::prev(range.second)->second;
    };
    // The requests from a landing, in hit order; each resource counts at its first request only.
    struct Request {
        LandingEntry* entry;
        std::string_view resource;
        std::int32_t time;
    };
    std::vector<Request> requests;
    std::vector<std::pair<std::int32_t, std::uint32_t>> byResource; // resource id, request
    std::int32_t unreferred = 0;
    for (const SessionHitRecord& hit : session.Hits()) {
        if (hit.referrerPageId < 0 || hit.kind != 3 || hit.status < 200 || hit.status > 399) continue;
        const auto referring = caches.pages.Text(hit.referrerPageId);
        if (!referring) continue;
        const std::string_view text = *referring;
        std::string_view key = text;
        if (text.size() >= wwwPrefix.size() && text.starts_with(wwwPrefix) &&
            table.count(text.substr(wwwPrefix.size())))
            key = text.substr(wwwPrefix.size());
        else if (text.size() >= plainPrefix.size() && text.starts_with(plainPrefix) &&
                 table.count(text.substr(plainPrefix.size())))
            key = text.substr(plainPrefix.size());
        const auto resource = caches.pages.Text(hit.pageId);
        const bool trackingImage = resource && resource->find(kTrackingImageName) != std::string_view::npos;
        if (key == "-" && !trackingImage) ++unreferred;
        LandingEntry* entry = lastWithKey(key);
        if (!entry || !resource || trackingImage) continue;
        byResource.emplace_back(hit.pageId, static_cast<std::uint32_t>(requests.size()));
        requests.push_back({entry, *resource, hit.time});
    }
    std::sort(byResource.begin(), byResource.end());
    std::vector<char> first(requests.size(), 0);
    for (std::size_t i = 0; i < byResource.size(); ++i)
        if (i == 0 || byResource[i].first != byResource[i - 1].first) first[byResource[i].second] = 1;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!first[i]) continue;
        LandingEntry* entry = requests[i].entry;
        ++entry->requests;
        entry->resources.emplace_back(requests[i].resource);
        entry->time = requests[i].time;
    }
    if (unreferred > 0 && table.size() == 1 && table.begin()->second.unreferredRequests == 0)
        table.begin()->second.unreferredRequests = unreferred;
}

void ClickPathSession::AddPaidRecordLandings(LandingTable& table) {
    if (!hasPaidClickRecords) return;
    std::vector<LandingItem> items;
    for (const PaidClickRecord& r : PaidClickRecords())
        items.push_back({r.time, r.pageId, &r.sourceSite});
    AddLandings(items, true, *this, *ctx_.caches, ctx_.settings.siteDomain, table);
}

void ClickPathSession::AddMarkedReferrerLandings(LandingTable& table) {
    if (!markedReferral) return;
    std::vector<LandingItem> items;
    for (const MarkedReferrerHit& h : MarkedReferrerHits())
        items.push_back({h.time, h.pageId, &h.host});
    AddLandings(items, false, *this, *ctx_.caches, ctx_.settings.siteDomain, table);
}

void ClickPathSession::AddPaidHitLandings(LandingTable& table) {
    if (!paidClick) return;
    std::vector<LandingItem> items;
    for (const PaidClickHit& h : PaidClickHits())
        items.push_back({h.time, h.pageId, &h.referrer});
    AddLandings(items, false, *this, *ctx_.caches, ctx_.settings.siteDomain, table);
}

} // namespace quarn
