#include "clickpath/SearchPosition.h"

#include <string_view>
#include <vector>

#include "clickpath/HttpExchanges.h"
#include "clickpath/WebServices.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "platform/Request.h"
#include "util/UrlEncoding.h"

namespace quarn {

namespace {

void RemoveAll(std::string& text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
        out.append(text, from, at - from);
    out.append(text, from);
    text.swap(out);
}

// Runs of blanks as one, lower case, without bold tags.
std::string PrepareGooglePage(const std::string& page) {
    std::string text;
    text.reserve(page.size());
    for (const char c : page) {
        if (c == ' ' && !text.empty() && text.back() == ' ') continue;
        text += AsciiLower(c);
    }
    RemoveAll(text, "<b>");
    RemoveAll(text, "</b>");
    return text;
}

std::vector<size_t> Occurrences(const std::string& text, std::string_view what, size_t step) {
    std::vector<size_t> at;
    if (what.empty()) return at;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + step))
        at.push_back(p);
    return at;
}

struct GoogleSite {
    const char* name;
    const char* language;
    const char* button; // nullptr: the generic one
};

constexpr GoogleSite kGoogleSites[] = {
    {"google.com", "en", nullptr},
    {"google.co.uk", "en", nullptr},
    {"google.ca", "en", nullptr},
    {"google.es", "es", "&btnG=Buscar+con+Google"},
    {"google.it", "it", "&btnG=Cerca+con+Google"},
    {"google.de", "de", "&btnG=Google-Suche"},
    {"google.fr", "fr", "&btnG=Recherche+Google"},
    {"google.com.br", "pt-BR", "&btnG=Pesquisa+Google"},
};

const GoogleSite* FindGoogleSite(const std::string& site) {
    for (const auto& s : kGoogleSites)
        if (site == s.name) return &s;
    return nullptr;
}

// The page body, or nullopt-like false when the request failed.
bool FetchResultPage(const std::string& url, std::string& body, const std::atomic<bool>* cancel) {
    HttpReply reply;
    if (Request::SendRequest(url, nullptr, nullptr, reply, CurrentWebServiceSettings().searchPage, cancel) !=
        0)
        return false;
    body = std::move(reply.body);
    return true;
}

} // namespace

std::string GoogleMarkerState::MarkerFor(const std::string& preparedPage, const std::atomic<bool>* cancel) {
    std::lock_guard lock(mutex_);
    std::string marker = learned_.empty() ? std::string(kDefaultGoogleLinkMarker) : learned_;
    if (tested_) return marker;
    if (preparedPage.find(marker) == std::string::npos) {
        std::string fetched;
        // A reply without a marker teaches nothing: an empty marker would be found anywhere.
        if (FetchResultMarker(fetched, cancel) == 0 && !fetched.empty() &&
            preparedPage.find(fetched) != std::string::npos) {
            learned_ = fetched;
            marker = fetched;
        } else {
            ShowMessage(kUnrecognizedGoogleFormat);
        }
    }
    tested_ = true;
    return marker;
}

void GoogleMarkerState::Reset() {
    std::lock_guard lock(mutex_);
    learned_.clear();
    tested_ = false;
}

GoogleMarkerState& TheGoogleMarkerState() {
    static GoogleMarkerState state;
    return state;
}

std::string EncodeKeyword(const std::string& keyword) { return PercentEncode(keyword, true); }

std::string GoogleLanguageCode(const std::string& site) {
    const GoogleSite* s = FindGoogleSite(site);
    return s ? s->language : "en";
}

std::string GoogleResultPageUrl(const std::string& site, const std::string& keyword, int page) {
    const std::string base = CurrentWebServiceSettings().enginePrefix + site;
    const std::string hl = GoogleLanguageCode(site);
    if (page <= 1) {
        const GoogleSite* s = FindGoogleSite(site);
        const std::string button = s && s->button ? s->button : "&btnG=Google&aq=f&aqi=&aql=&oq=&gs_rfai=";
        return base + "/search?hl=" + hl + "&source=hp&q=" + keyword + button;
    }
    return base + "/search?q=" + keyword + "&hl=" + hl + "&start=" + std::to_string(10 * page - 10) + "&sa=N";
}

std::int16_t ParseGoogleResultPage(const std::string& page, const std::string& siteDomain, int,
                                   const VirtualHostMap& virtualHosts, bool useVirtualHosts,
                                   const std::atomic<bool>* cancel) {
    const std::string domain = ToLowerAscii(siteDomain);
    const std::string text = PrepareGooglePage(page);
    const std::string marker = TheGoogleMarkerState().MarkerFor(text, cancel);
    const std::vector<size_t> links = Occurrences(text, marker, 1);
    size_t site = text.find(marker + "www." + domain);
    if (site == std::string::npos) site = text.find(marker + domain);
    if (site == std::string::npos && useVirtualHosts) {
        for (const auto& [key, host] : virtualHosts) {
            if (host.empty()) continue;
            site = text.find(marker + host.substr(0, host.size() - 1) + domain);
            if (site != std::string::npos) break;
        }
    }
    if (site == std::string::npos) return -1;
    std::int16_t place = 0;
    for (const size_t at : links)
        if (at <= site) ++place;
    return place;
}

std::int16_t GetGoogleRank(const std::string& keyword, const std::string& siteDomain, const std::string& site,
                           int, int, const VirtualHostMap& virtualHosts, bool useVirtualHosts,
                           const std::atomic<bool>* cancel) {
    const std::string encoded = EncodeKeyword(keyword);
    for (int i = 1; i <= kMaxResultPages; ++i) {
        std::string body;
        if (!FetchResultPage(GoogleResultPageUrl(site, encoded, i), body, cancel) || body.empty()) return 0;
        const std::int16_t m =
            ParseGoogleResultPage(body, siteDomain, 0, virtualHosts, useVirtualHosts, cancel);
        if (m >= 1) return static_cast<std::int16_t>(m + 10 * (i - 1));
    }
    return -1;
}

std::string YahooResultPageUrl(const std::string& site, const std::string& keyword, int page,
                               bool frenchVariant) {
    const bool main = site == kYahooMainSite;
    const std::string base = CurrentWebServiceSettings().enginePrefix + site;
    const std::string rd = frenchVariant ? "rd=r2" : "rd=r1";
    if (page <= 1) {
        if (main)
            return base + "/search;_ylt=Rq8ZtWmLc2.pVn5HsXe7dJf3KbYo?p=" + keyword +
                   "&fr=yfp-t-501&toggle=1&cop=mss&ei=UTF-8";
        return base + "/search?p=" + keyword + "&fr=yfp-t-501&ei=UTF-8&" + rd;
    }
    const std::string b = std::to_string(10 * page - 9);
    if (main) return base + "/search?p=" + keyword + "&ei=UTF-8&fr=yfp-t-501&pstart=1&b=" + b;
    return base + "/search?p=" + keyword + "&ei=UTF-8&" + rd + "&fr=yfp-t-501&xargs=0&pstart=1&b=" + b;
}

std::int16_t ParseYahooResultPage(const std::string& page, const std::string& siteDomain) {
    std::string text = page;
    RemoveAll(text, "<b>");
    RemoveAll(text, "</b>");
    const std::vector<size_t> titles = Occurrences(text, "class=\"yschttl spt", 15);
    static constexpr std::string_view kLink = "**http%3a//";
    for (size_t k = 0; k < titles.size(); ++k) {
        const size_t link = text.find(kLink, titles[k]);
        if (link == std::string::npos || link - titles[k] >= 200) continue;
        const size_t after = link + kLink.size();
        if (text.compare(after, siteDomain.size(), siteDomain) == 0 ||
            text.compare(after + 4, siteDomain.size(), siteDomain) == 0)
            return static_cast<std::int16_t>(k + 1);
    }
    for (const char* direct : {"class=yschurl>", "class=url>", "class=url>www."}) {
        const size_t at = text.find(direct + siteDomain);
        if (at == std::string::npos) continue;
        std::int16_t before = 0;
        for (const size_t t : titles)
            if (t < at) ++before;
        return before > 0 ? before : 1;
    }
    return -1;
}

std::int16_t GetYahooRank(const std::string& keyword, const std::string& siteDomain, const std::string& site,
                          int, bool frenchVariant, const std::atomic<bool>* cancel) {
    const std::string encoded = EncodeKeyword(keyword);
    for (int i = 1; i <= kMaxResultPages; ++i) {
        std::string body;
        if (!FetchResultPage(YahooResultPageUrl(site, encoded, i, frenchVariant), body, cancel)) return 0;
        const std::int16_t m = ParseYahooResultPage(body, siteDomain);
        if (m >= 1) return static_cast<std::int16_t>(m + 10 * (i - 1));
    }
    return -1;
}

} // namespace quarn
