// The analysis of every hit of a session as the log is read.
#include <algorithm>
#include <cstdlib>

#include "scan/ClickPathSession.h"
#include "scan/PaidClickHitValues.h"
#include "scan/ServiceTexts.h"
#include "scan/SessionTextHelpers.h"
#include "scan/input/DataLog.h"
#include "util/PercentDecoding.h"
#include "util/UrlFunctions.h"
#include "visitors/Error404Manager.h"
#include "visitors/SpiderCatalog.h"

namespace quarn {
namespace {

using session_text::Contains;

constexpr std::size_t kUrlLimit = 254;
constexpr std::size_t kAgentLimit = 190;

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Plain runs percent-decoded, escaped multi-byte runs kept as they are.
void SplitDecode(std::string& text, bool unicode) {
    std::vector<EscapedSegment> segments;
    SplitEscapedText(text, segments, unicode);
    std::string out;
    out.reserve(text.size());
    for (EscapedSegment& s : segments) {
        if (s.kind == kPlainSegment) UnescapeUrl(s.text);
        out += s.text;
    }
    text = std::move(out);
}

// One phrase of the internal search: after cond, up to '&'; the separator's first character
// becomes a blank and '=' is dropped.
bool TakeSearchPhrase(const std::string& url, std::size_t from, const std::string& cond, char sep,
                      std::string& phrase) {
    if (cond.empty()) return false;
    std::size_t at = url.find(cond, from);
    if (at == std::string::npos) return false;
    phrase.clear();
    for (std::size_t i = at + cond.size(); i < url.size() && url[i] != '&'; ++i) {
        char c = url[i];
        if (sep && c == sep)
            phrase += ' ';
        else if (c != '=')
            phrase += c;
    }
    return true;
}

std::string OperatingSystemOf(std::string_view agent, bool osGoal) {
    std::size_t nt = agent.find("Windows NT ");
    if (nt != std::string_view::npos) {
        std::string_view v = agent.substr(nt + 11);
        v = v.substr(0, v.find(';'));
        if (v == "7.0" || v == "6.2") return "Windows 8";
        if (v == "6.1") return "Windows 7";
        if (v == "6.0") return "Vista";
        if (v == "5.2") return "Windows XP x64 Edition";
        if (v == "5.1") return "Windows XP";
        if (v == "5.01") return "Windows 2000 SP1";
        if (v == "5.0") return "Windows 2000";
        if (v == "4.0") return "Windows NT";
        return {};
    }
    if (!osGoal) return {};
    static constexpr std::pair<std::string_view, std::string_view> kSystems[] = {
        {"Linux", "Linux"},         {"Macintosh", "Macintosh"},  {"iPhone", "iPhone"},
        {"SymbianOS", "SymbianOS"}, {"FreeBSD", "FreeBSD"},      {"Windows 98 ", "Windows 98"},
        {"J2ME/MIDP", "J2ME/MIDP"}, {"BlackBerry", "BlackBerry"}};
    for (const auto& [part, name] : kSystems)
        if (Contains(agent, part)) return std::string(name);
    return {};
}

const QueryExtensionList* PolicyList(const SessionSettings& s) {
    if (s.queryPolicy == kQueryDiscardListed) return &s.queryLists.discard;
    if (s.queryPolicy == kQueryKeepListed) return &s.queryLists.keep;
    return nullptr;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Three digits, as nearly every log writes it, are read directly; anything else goes the general way.
int ClickPathSession::StatusNumber(const std::string& text) {
    if (text.size() == 3 && IsAsciiDigit(text[0]) && IsAsciiDigit(text[1]) && IsAsciiDigit(text[2]))
        return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    const long parsed = std::strtol(text.c_str(), nullptr, 10);
    return parsed < 0 || parsed > 32767 ? 0 : static_cast<int>(parsed);
}

ReferrerNumbers& ClickPathSession::KnownReferrer(std::string_view referrer) {
    const SessionSettings& s = ctx_.settings;
    return ctx_.referrers.For(referrer, w3cLog, [&s](std::string_view text) {
        return IsExternalReferrer(text, s.subDomain, s.siteDomain);
    });
}

bool ClickPathSession::AnalyseHit(DataLog& reader, bool key, double kb, std::int32_t number) {
    return AnalyseHit(reader, key, kb, number, reader.GetRecordTime());
}

// Beside the analysis, so that both change together: every read of these texts below is one
// of the cases here.
ClickPathSession::TextsRead ClickPathSession::TextsReadBy(std::size_t agentLength) const {
    TextsRead read;
    // The agent's length is always read; its bytes only when it is longer than the session's
    // or the spider test is due.
    read.userAgent = agentLength > userAgentLength_ || !agentTested;
    read.clientAddress = !HasClientAddress() || ctx_.continuation.active || !agentTested;
    read.identityCookie = !cookieRecorded || !userTested;
    read.sessionCookie = !specialCookieRecorded;
    return read;
}

bool ClickPathSession::AnalyseHit(DataLog& reader, bool key, double kb, std::int32_t number, std::int32_t t) {
    const SessionSettings& s = ctx_.settings;
    LookupCaches& caches = *ctx_.caches;
    LogHit& hit = reader.MutableHit();
    std::string& referrer = hit.referrer;
    std::string& url = hit.url;

    // 1. Preparation.
    if (referrer.empty()) referrer = "-";
    MakeLowerBeforeQuery(referrer);
    ++ctx_.analysedHits;

    // 2. First referrer and referrer change.
    if (!referrerChanged && referrer.size() > 1) {
        const std::string_view firstReferrer = FirstReferrer();
        if (firstReferrer == "-") {
            SetFirstReferrer(referrer);
        } else if (firstReferrer != referrer) {
            if (firstReferrer.size() >= 8 && firstReferrer.starts_with("http://") && referrer[0] != 'h') {
                if (firstReferrer.substr(7) != referrer) referrerChanged = true;
            } else {
                referrerChanged = true;
            }
        }
    }

    // 4. Virtual hosts.
    if (s.subDomain) {
        const std::string& host = hit.virtualHost;
        auto vhost = host.empty() ? s.virtualHosts.end() : s.virtualHosts.find(host);
        if (vhost != s.virtualHosts.end() && host != s.siteDomain && vhost->second.size() > 1 && !url.empty())
            url = vhost->second + url.substr(1);
        if (referrer != "-" && !s.siteDomain.empty()) {
            std::size_t at = referrer.find(s.siteDomain);
            std::size_t q = referrer.find('?');
            if (at != std::string::npos && at >= 13 && (q == std::string::npos || at < q)) {
                if (vhost != s.virtualHosts.end()) {
                    std::size_t after = at + s.siteDomain.size();
                    if (after < referrer.size() && referrer[after] == '/') referrer.erase(after, 1);
                    referrer.insert(after, vhost->second);
                }
                if (referrer.starts_with("http://www."))
                    referrer = "http://www." + referrer.substr(at);
                else if (referrer.starts_with("http://"))
                    referrer = "http://" + referrer.substr(at);
            }
        }
    }

    // 5. Latest time.
    if (t > latestTime) latestTime = t;

    // 6. Internal search phrase.
    bool splitUrl = false;
    const InternalSearchEngine& ise = s.internalSearch;
    if (key && !ise.location.empty() && ise.location.size() < url.size() && url.starts_with(ise.location)) {
        char sep = ise.sep.empty() ? '\0' : ise.sep[0];
        std::string first, second;
        bool found = TakeSearchPhrase(url, ise.location.size(), ise.cond, sep, first);
        if (found) {
            if (TakeSearchPhrase(url, ise.location.size(), ise.cond2, sep, second))
                first = (ise.link == 1 && !first.empty()) ? first + "," + second : second;
        } else {
            found = TakeSearchPhrase(url, ise.location.size(), ise.cond2, sep, first);
        }
        if (found) {
            if (s.unicode) {
                SplitDecode(first, true);
                splitUrl = true;
            } else {
                UnescapeUrl(first);
            }
            X().internalSearchPhrases.push_back(std::move(first));
        }
    }

    // 7. User name; 8. session number.
    if (hit.userName.size() > 1 && UserName().size() < 2) SetUserName(hit.userName);
    sessionNumber = number;

    // 9. Long referrers of search engine 2 lose their tracking parameter.
    if (referrer.size() > kUrlLimit && s.engines.size() > 2 && s.engines[2].enabled &&
        !s.engines[2].pattern.empty() &&
        std::string_view(referrer).substr(0, 30).find(s.engines[2].pattern) != std::string_view::npos) {
        std::size_t marker = referrer.find(kServiceTexts.engine2TrackingMarker);
        if (marker != std::string::npos) {
            std::size_t q = referrer.find('?', marker);
            if (q != std::string::npos) referrer.erase(marker, q - marker);
        }
    }

    // 10. Record values and identity.
    const int status = StatusNumber(hit.status);

    int kind = hit.hitKind;
    const bool tracking = hit.trackingImage;
    if (tracking) {
        url = hit.trackingImageUrl;
        if (t > lastTrackingTime) lastTrackingTime = t;
    }
    if (!headRequest && hit.head) headRequest = true;
    if (hit.hasCookie && !cookieRecorded) {
        SetIdentityCookie(hit.identityCookie);
        cookieRecorded = true;
        if (TestReturningVisitor(reader, t, false)) returningVisitor = true;
    } else if (!tracking && hit.sessionCookieSeen && !specialCookieRecorded) {
        SetSpecialCookie(hit.sessionCookie);
        specialCookieRecorded = true;
    }
    if (!tracking && !returningVisitor && LongUserName() && !userTested) {
        userTested = true;
        if (TestReturningVisitor(reader, t, true)) returningVisitor = true;
    }

    // 11. Proxy-only visitor and recent visit.
    proxyOnlyVisitor = hit.aol && !cookieRecorded && !specialCookieRecorded && hit.userName == "-";
    ContinuationWindow& cw = ctx_.continuation;
    if (!tracking && cw.active && !recentVisit) {
        if (static_cast<std::int64_t>(t) - cw.start > cw.length) {
            cw.active = false;
        } else {
            if (cookieRecorded) {
                // identityCookie already holds the cookie
            } else if (UserName().size() >= 2) {
                SetIdentityCookie(UserName());
            } else if (specialCookieRecorded) {
                SetIdentityCookie(SpecialCookie());
            } else {
                SetIdentityCookie(hit.clientAddress);
            }
            auto seen = cw.lastHitTimes.find(std::string(IdentityCookie()));
            if (seen != cw.lastHitTimes.end() && static_cast<std::int64_t>(t) - seen->second < cw.length)
                recentVisit = true;
        }
    }

    // 12. URL decoding.
    const bool imageSearch = key && referrer.size() > 20 &&
                             std::string_view(referrer).substr(7, 13) == kServiceTexts.imageSearchHost;
    if (kind != 3 || imageSearch) {
        if (splitUrl)
            SplitDecode(url, true);
        else
            UnescapeUrl(url);
    }

    // 13. Referrer decoding.
    if (tracking || !s.unicode) {
        if (imageSearch) ReplaceAll(referrer, "%25", "%");
        UnescapeUrl(referrer);
    } else {
        SplitDecode(referrer, true);
    }

    // 14. Times and totals; 15. client address; 16. address kind and hit kinds.
    if (firstHitTime == 0 || t < firstHitTime) firstHitTime = t;
    if (t > lastHitTime) lastHitTime = t;
    ++hitCount;
    kiloBytes += kb;
    if (!HasClientAddress()) {
        SetClientAddress(hit.clientAddress);
        w3cLog = reader.IsW3c();
    }
    ipv6Client = hit.ipv6 != 0;
    if (kind >= 1 && kind <= 3) kindSeen[kind - 1] = true;

    // 17. User agent, operating system and spider test.
    std::string& agent = hit.userAgent;
    if (agent.size() > userAgentLength_) {
        if (OperatingSystem().empty() && !spider) SetOperatingSystem(OperatingSystemOf(agent, s.osGoal));
        if (userAgentId_ >= 0 && agentTested && !spider) agentTested = false;
        if (s.keepPaidRecords && longestUserAgentLength_ < agent.size()) {
            longestUserAgentId_ = ctx_.agents.Number(agent);
            longestUserAgentLength_ = static_cast<std::uint16_t>(std::min<std::size_t>(agent.size(), 0xFFFF));
        }
        if (agent.size() > kAgentLimit) agent.resize(kAgentLimit);
        userAgentId_ = ctx_.agents.Number(agent);
        userAgentLength_ = static_cast<std::uint16_t>(agent.size());
    }
    if (!agentTested && spiders_) {
        if (referrer != "-") {
            if (spiders_->IsSpiderUserAgent(agent)) spider = true;
        } else {
            bool robots = false;
            if (spiders_->CheckSpiderHit(hit.clientAddress, agent, url, 0, robots)) spider = true;
            if (robots) robotsTxtRequested = true;
        }
        if (spider) SetSpiderName(spiders_->GetLastSpiderName());
        agentTested = true;
    }

    // 18. Hit record.
    hits.push_back(SessionHitRecord{t, static_cast<float>(kb), -1, -1, -1, static_cast<std::int16_t>(status),
                                    static_cast<std::uint8_t>(kind), key});

    // 19. Page and query. The query texts live in buffers kept over the hits of the scan thread:
    // a fresh string per hit was a heap block for every query or referrer longer than a few bytes.
    thread_local std::string query;
    SplitPageAndQuery(url, false, query, PolicyList(s), s.queryPolicy, s.unicode);
    MakeLower(url);
    MakeLower(query);

    // 20. Paid clicks.
    PaidWork paid;
    RecognisePaidClick(reader, referrer, url, query, paid);

    // 21. Length limits.
    if (url.size() > kUrlLimit) url.resize(kUrlLimit);
    if (imageSearch && referrer.size() > kUrlLimit) {
        std::size_t from = referrer.find(kServiceTexts.imageSearchCutFrom, 20);
        if (from != std::string::npos) {
            std::size_t to = referrer.find(kServiceTexts.imageSearchCutTo, from);
            if (to != std::string::npos) referrer.erase(from, to - from);
        }
    }
    const std::size_t referrerLimit = s.unicode ? 2 * kUrlLimit : kUrlLimit;
    if (referrer.size() > referrerLimit) referrer.resize(referrerLimit);

    // 22. Page normalisation.
    if (kind != 3) NormalizeDefaultPage(url, w3cLog, s.siteDefaultPage);

    // 23. Exit clicks.
    if (s.trackExitClicks && kind == 3 && url == s.trackingFile) {
        ++exitClicks;
        kind = 1;
        key = true;
    }

    // 24. Page numbering.
    const std::int32_t pageId = ctx_.pageNumbers.Number(caches.pages, url);
    if (key || kind == 2) ctx_.NotePageId(pageId);
    if (paid.pending) {
        AddPaidClickRecord(PaidClickRecord{t, std::move(paid.sourceSite), std::move(paid.keyword), pageId,
                                           static_cast<std::int16_t>(status), static_cast<std::uint8_t>(kind),
                                           paid.social});
    }
    const std::int32_t queryId = query.empty() ? -1 : caches.queries.Number(query);
    hits.back().pageId = pageId;
    hits.back().queryId = queryId;

    // 25. 404 answers.
    ReferrerNumbers& seen = KnownReferrer(referrer);
    const bool external = seen.external;
    if (status == 404) {
        bool filteredOut = MatchesFilters(ctx_.filters, ctx_.zones, true);
        filterResult = false;
        filtersEvaluated = false;
        if (!filteredOut) {
            if (external) {
                if (ctx_.external404) {
                    External404Page& page = (*ctx_.external404)[pageId];
                    ++page.hitCount;
                    if (url != "/favicon.ico" && url != "/favicon.gif") {
                        page.linesByReferrer[referrer].push_back(hit.lineText);
                        ++count404;
                        if (kind != 3) ++count404Pages;
                    }
                }
            } else {
                if (ctx_.errors404) ctx_.errors404->RecordHit(pageId, url, referrer, hit.lineText);
                ++count404;
                if (kind != 3) ++count404Pages;
            }
        }
    }

    // 26. Externally referred resources.
    if (kind == 3 && !key && !proxyOnlyVisitor && !HasEntryPage()) {
        if (external) {
            auto& byReferrer = X().resourcesByExternalReferrer;
            if (!byReferrer) byReferrer = std::make_unique<std::map<std::string, ResourceReferralStats>>();
            ResourceReferralStats& stats = (*byReferrer)[url];
            auto& one = stats.referrers[referrer];
            ++one.first;
            one.second += kb;
            ++stats.totalCount;
            stats.totalKiloBytes += kb;
        } else {
            X().resourceInternalReferrers.push_back(referrer);
        }
    }

    // 27. Paid-click hit.
    if (paid.paid)
        X().paidClickHits.push_back(PaidClickHit{t, referrer, pageId, static_cast<std::int16_t>(status),
                                                 paid.tagValue, paid.otherSource});

    // 28. Referrer page and query, for an internal referrer (an outside referrer is numbered
    // whole: the referrer analysis reads its query).
    if (kind == 3) ++resourceCount;

    const bool numbered = kind != 3 || key || proxyOnlyVisitor;
    std::int32_t referrerId = -1;
    std::int32_t referrerQueryId = -1;
    if (external) {
        // 29. External referrer.
        if (!key && kind != 3 && FirstExternalReferrerIsDash() && ShortLandingReferrer())
            SetFirstExternalReferrer(referrer);
        if (!s.markedReferrers.empty() && status >= 200 && status <= 399) {
            ctx_.paidClickFlag = true;
            std::string host;
            if (referrer.starts_with("http://")) {
                std::string_view rest = std::string_view(referrer).substr(7);
                host = std::string(rest.substr(0, rest.find('/')));
            } else {
                std::size_t slash = referrer.size() > 7 ? referrer.find('/', 7) : std::string::npos;
                host = referrer.substr(0, slash);
            }
            if (host.size() < 3 || !host.starts_with("ww")) host = "www." + host;
            if (s.markedReferrers.count(host)) {
                markedReferral = true;
                X().markedReferrerHits.push_back(
                    MarkedReferrerHit{t, std::move(host), pageId, static_cast<std::int16_t>(status)});
            }
        }
        if (!numbered) return true;
        if (seen.id < 0) seen.id = caches.refererPages.Number(referrer);
        referrerId = seen.id;
    } else if (seen.id >= 0 && (!numbered || seen.queryId != ReferrerNumbers::kNotYet)) {
        // A referrer numbered before: its page is known, so nothing is noted again.
        referrerId = seen.id;
        if (!numbered) {
            hits.back().referrerPageId = referrerId;
            return true;
        }
        referrerQueryId = seen.queryId;
    } else {
        // 30. Internal referrer.
        thread_local std::string referrerPage, referrerQuery;
        referrerPage.assign(referrer);
        SplitPageAndQuery(referrerPage, false, referrerQuery, PolicyList(s), s.queryPolicy, s.unicode);
        NormalizeDefaultPage(referrerPage, w3cLog, s.siteDefaultPage);
        std::int32_t known = caches.pages.Find(referrerPage);
        referrerId = known >= 0 ? known : caches.pages.Number(referrerPage);
        if (known < 0 && numbered) ctx_.NotePageId(referrerId);
        seen.id = referrerId;
        if (!numbered) {
            hits.back().referrerPageId = referrerId;
            return true;
        }
        if (!referrerQuery.empty()) {
            MakeLower(referrerQuery);
            referrerQueryId = caches.queries.Number(referrerQuery);
        }
        seen.queryId = referrerQueryId;
    }

    // 31. File hits.
    if (!key) {
        if (kind == 2) {
            ++fileCountB;
            bool lent = false;
            if (!external && extras_ && !extras_->fileHits.empty()) {
                for (const SessionFileHit& earlier : extras_->fileHits) {
                    if (earlier.pageId == pageId) {
                        referrerId = earlier.referrerId;
                        lent = true;
                        break;
                    }
                }
            }
            if (external || lent) {
                SessionFileHit file;
                file.pageId = pageId;
                file.referrerId = referrerId;
                file.time = t;
                file.status = static_cast<std::int16_t>(status);
                file.head = hit.head;
                file.post = hit.post;
                file.kiloBytes = static_cast<float>(kb);
                file.queryId = queryId;
                file.paid = paid.paid;
                X().fileHits.push_back(file);
                ++fileCountC;
            }
        }
        if (HasEntryPage()) return true;
    }

    // 32. Status.
    if (status < 400)
        successfulHit = true;
    else if (!s.keepErrorHits)
        return true;

    // 33. Redirect and not-modified pairs.
    if (key && !spider && status < 400) {
        if (status == 301) {
            lastRedirectPageId = pageId;
        } else if (status == 200) {
            if (lastRedirectPageId == pageId && !pageHits.empty()) {
                pageHits.pop_back();
                --pageCount;
            }
            lastRedirectPageId = -1;
        }
        if (status == 304) {
            lastNotModifiedPageId = pageId;
        } else if (status == 200) {
            if (lastNotModifiedPageId == pageId && static_cast<std::int64_t>(t) - previousHitTime < 10 &&
                !pageHits.empty()) {
                pageHits.pop_back();
                --pageCount;
            }
            lastNotModifiedPageId = -1;
        }
    }

    // 34. Referrer flags.
    if (referrer != "-") {
        hasReferrer = true;
        if (!external) hasInternalReferrer = true;
    }
    previousHitTime = t;

    // 35. Counted page.
    if (!key) return true;
    if (status < 400 && extras_ && !extras_->resourceInternalReferrers.empty()) {
        std::vector<std::string>().swap(extras_->resourceInternalReferrers);
        TrimExtras();
    }
    std::int16_t referrerClass;
    if (external) {
        if (pageCount == 0) externalFirstPage = true;
        referrerClass = kExternalReferrer;
    } else if (referrer == "-") {
        referrerClass = kNoReferrer;
    } else {
        referrerClass = kInternalReferrer;
        if (!HasEntryPage()) internalEntryReferrer = true;
    }
    if (!HasEntryPage()) {
        if (LandingReferrerIsDash() && referrer != "-" && !referrer.empty()) {
            std::string_view lr = referrer;
            std::uint8_t skip = 0;
            if (lr.size() >= 8 && lr.starts_with("http://")) skip = 7;
            lr.remove_prefix(skip);
            if (lr.size() < 5) {
                SetLandingReferrer("-");
            } else {
                if (lr.starts_with("www.")) skip += 4;
                SetLandingReferrer(referrer, skip);
            }
        }
        SetEntryPageText(url);
    }
    if (status == 206 || (status >= 301 && status <= 304)) partialAnswers = true;
    if (extras_ && extras_->resourcesByExternalReferrer) {
        extras_->resourcesByExternalReferrer.reset();
        TrimExtras();
    }
    SessionPageHit page;
    page.day = ctx_.MidnightOf(hit.dateTime);
    page.pageId = pageId;
    page.referrerId = referrerId;
    page.time = t;
    page.referrerClass = referrerClass;
    page.status =
        static_cast<std::int16_t>((status == 301 && (paid.paid || paid.tagValue.size() >= 2)) ? 200 : status);
    page.pdf = Contains(url, ".pdf");
    page.head = hit.head;
    page.post = hit.post;
    page.queryId = queryId;
    if (referrerClass == kInternalReferrer)
        page.referrerDetail = referrerQueryId;
    else if (referrerClass == kExternalReferrer && ctx_.shortReferers)
        // The referrer's kind was found for this very text above.
        page.referrerDetail = ShortIdOfExternalReferrer(referrer, *ctx_.shortReferers);
    page.paid = paid.paid;
    pageHits.push_back(page);
    ++pageCount;
    return true;
}

} // namespace quarn
