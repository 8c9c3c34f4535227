// Paid-click recognition of one hit, and the once-per-session consolidation of the paid-click
// hits, the paid-click records and the marked-referrer hits.
#include <cstdlib>

#include "scan/ClickPathSession.h"
#include "scan/PaidClickHitValues.h"
#include "scan/ServiceTexts.h"
#include "scan/SessionTextHelpers.h"
#include "scan/input/DataLog.h"
#include "util/UrlFunctions.h"

namespace quarn {
namespace {

using session_text::Contains;
using session_text::HostPart;
using session_text::ValueAfter;
const ServiceTexts& kS = kServiceTexts;

bool EngineMatches(const SessionSettings& s, std::size_t index, std::string_view referrer) {
    return index < s.engines.size() && s.engines[index].enabled && !s.engines[index].pattern.empty() &&
           Contains(referrer, s.engines[index].pattern);
}

// The tag occurs in the query and is followed by its end or by '&'.
bool TagInQuery(std::string_view query, std::string_view tag) {
    if (tag.empty()) return false;
    for (std::size_t at = query.find(tag); at != std::string_view::npos; at = query.find(tag, at + 1)) {
        std::size_t end = at + tag.size();
        if (end == query.size() || query[end] == '&') return true;
    }
    return false;
}

// "aclk?" ... "&q=" of an over-long ad-click referrer becomes "{...}".
void ShortenAdClick(std::string& referrer) {
    if (referrer.size() <= 254) return;
    std::size_t stem = referrer.find(kS.adClickStem);
    std::size_t q = referrer.find(kS.adClickQuery);
    if (stem == std::string::npos || q == std::string::npos || q < stem + kS.adClickStem.size()) return;
    referrer = referrer.substr(0, stem + kS.adClickStem.size()) + std::string(kS.adClickShortened) +
               referrer.substr(q);
}

// The host of the landing URL after "&url=" (or of the whole referrer).
std::string LandingHost(std::string_view referrer) {
    std::size_t at = referrer.find(kS.landingUrlKey);
    std::string_view rest =
        at == std::string_view::npos ? referrer : referrer.substr(at + kS.landingUrlKey.size());
    if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    std::size_t offset = static_cast<std::size_t>(rest.data() - referrer.data());
    std::size_t limit = offset >= 254 ? 0 : 254 - offset;
    return HostPart(rest, limit);
}

struct TextMatch {
    const std::string* text = nullptr;
    std::size_t pos = std::string::npos;
    bool Found() const { return text != nullptr; }
};

// Finds needle by the query mode: 1 in the query, 0 in the URL, else the URL then the query.
TextMatch FindByMode(int mode, std::string_view needle, const std::string& url, const std::string& query) {
    if (needle.empty()) return {};
    auto in = [&](const std::string& text) -> TextMatch {
        std::size_t at = text.find(needle);
        return at == std::string::npos ? TextMatch{} : TextMatch{&text, at};
    };
    if (mode == 1) return in(query);
    TextMatch m = in(url);
    if (m.Found() || mode == 0) return m;
    return in(query);
}

} // namespace

void ClickPathSession::RecognisePaidClick(DataLog& reader, std::string& referrer, const std::string& url,
                                          const std::string& query, PaidWork& w) {
    const SessionSettings& s = ctx_.settings;
    const NetworkContentFilter& tag = s.paidTag;
    // The same kind the hit analysis finds for the referrer later: most hits repeat a referrer
    // seen a moment before, so the kept kind saves the search for the site's domain.
    const bool external = KnownReferrer(referrer).external;
    const auto window = [&]() -> std::string_view {
        return referrer.size() > 48 ? std::string_view(referrer).substr(7, 39) : std::string_view();
    };

    // 1. Ad-click referrers.
    if (referrer.size() > 48 && Contains(window(), kS.adClickPath)) {
        w.adClick = true;
        std::size_t ai = referrer.find(kS.adClickPlacement);
        if (ai != std::string::npos) {
            std::size_t next = referrer.find('&', ai + 1);
            if (next != std::string::npos) referrer.erase(ai, next - ai);
        }
        bool keyword = Contains(referrer, kS.adClickQuery);
        if (keyword) ShortenAdClick(referrer);
        if (Contains(referrer, kS.leadingEngineHost)) {
            paidClick = searchPaidClick = true;
            if (keyword) keywordPaidClick = true;
            w.paid = true;
        }
    }

    // 2. Other paid sources.
    if (!s.otherSources.rows.empty()) {
        bool engine2 = EngineMatches(s, 2, referrer);
        bool engine5 = EngineMatches(s, 5, referrer);
        for (const OtherPpcSource& row : s.otherSources.rows) {
            if (!TagInQuery(query, row.tag)) continue;
            const bool substring = !row.type.empty() && row.type[0] == 'S';
            const bool search = row.source == kS.otherSourceSearch;
            if (search && substring && !engine2 && !engine5 && s.engines.size() > 2) {
                for (std::size_t i = 2; i < s.engines.size() && !engine2; ++i)
                    engine2 = EngineMatches(s, i, referrer);
            }
            if (search && substring && (engine2 || engine5)) {
                w.paid = w.otherSource = true;
                paidClick = otherPaidSource = true;
                break;
            }
            w.pending = true;
            w.keyword.clear();
            if (search) {
                w.sourceSite = LandingHost(referrer);
                otherPaidSource = true;
            } else if (row.source == kS.otherSourceSocial) {
                w.sourceSite = std::string(kS.socialSourceSite);
                w.social = true;
                socialSource = true;
            } else {
                w.sourceSite = row.source;
            }
            break;
        }
    }

    // 3. Click-tracking service.
    if (external && referrer.size() > 18 && Contains(referrer, kS.clickTrackingFragment)) {
        std::size_t kw = referrer.find(kS.clickTrackingKeyword);
        if (kw == std::string::npos) {
            bool found = false;
            std::string id = ValueAfter(referrer, kS.clickIdTag, &found);
            if (found) {
                w.keyword = std::move(id);
                w.pending = true;
                w.sourceSite = std::string(kS.clickTrackingName);
            }
        } else {
            paidClick = searchPaidClick = true;
            w.paid = true;
            std::size_t from = kw + kS.clickTrackingKeyword.size();
            std::size_t to = referrer.find('&', from);
            if (to == std::string::npos) to = referrer.size();
            for (std::size_t i = from; i < to; ++i)
                if (referrer[i] == '-') referrer[i] = '+';
        }
    }

    // 4. Display network.
    bool display =
        external && referrer.size() >= 49 &&
        (window() == kS.displayAdRequestPath ||
         std::string_view(referrer).substr(7, kS.displaySecondHost.size()) == kS.displaySecondHost);
    if (display) {
        noDisplayNetwork = false;
        bool tagged = false;
        if (tag.defined && tag.excl_incl == 1 && !tag.token.empty()) {
            if (tag.page_ref)
                tagged = Contains(referrer, tag.token);
            else
                tagged = Contains(s.queryPolicy == 1 ? query : url, tag.token);
        }
        w.prepared = true;
        w.keyword = ValueAfter(referrer, kS.clickIdTag);
        const bool landing = Contains(referrer, kS.landingUrlKey);
        if (!landing && Contains(referrer, kS.adLandingUrlKey)) w.sourceSite = "unknown";
        std::size_t at = referrer.find(kS.landingUrlKey);
        if (!tagged && at != std::string::npos && referrer.size() - (at + kS.landingUrlKey.size()) > 6) {
            std::string_view rest = std::string_view(referrer).substr(at + kS.landingUrlKey.size());
            if (rest.starts_with("http://"))
                rest.remove_prefix(7);
            else if (rest.starts_with("https://") && rest.size() >= 8)
                rest.remove_prefix(8);
            w.sourceSite = HostPart(rest);
        }
    }

    // 5. Paid-click tag.
    if (!display && (s.queryPolicy != 1 || query.size() > 5)) {
        const int mode = s.queryPolicy;
        TextMatch match;
        std::size_t valueStart = 0;
        if (!tag.defined || tag.keep_default) {
            TextMatch gclid = FindByMode(mode, kS.clickIdTag, url, query);
            if (gclid.Found()) {
                if (!tag.defined) {
                    match = gclid;
                } else {
                    TextMatch token;
                    if (tag.page_ref) {
                        std::size_t at = tag.token.empty() ? std::string::npos : referrer.find(tag.token);
                        if (at != std::string::npos) token = TextMatch{&referrer, at};
                    } else {
                        token = FindByMode(mode, tag.token, url, query);
                    }
                    if (tag.excl_incl == 0)
                        match = token.Found() ? gclid : TextMatch{};
                    else if (tag.excl_incl == 1)
                        match = token.Found() ? TextMatch{} : gclid;
                    else
                        match = token;
                }
                if (match.Found()) valueStart = match.pos + kS.clickIdTag.size();
            }
        } else {
            match = FindByMode(mode, tag.token, url, query);
            if (match.Found()) valueStart = match.pos + tag.token.size();
        }
        if (match.Found() && !reader.Hit().head) {
            const std::string& text = *match.text;
            if (valueStart > text.size()) valueStart = text.size();
            std::size_t end = text.find_first_of("& ", valueStart);
            w.tagValue =
                text.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
            w.keyword = w.tagValue;
            bool keyword = Contains(referrer, kS.adClickQuery);
            if (w.adClick && keyword) ShortenAdClick(referrer);
            bool engine = Contains(referrer, kS.leadingEngineHost);
            bool otherEngine = false;
            if (!engine && s.engines.size() >= 3) {
                for (std::size_t i = 2; i < s.engines.size() && !otherEngine; ++i) {
                    const SearchEngineDef& e = s.engines[i];
                    otherEngine = e.enabled && !e.pattern.empty() && match.pos < referrer.size() &&
                                  referrer.find(e.pattern, match.pos) != std::string::npos;
                }
            }
            bool done = false;
            if (engine || otherEngine) {
                paidClick = searchPaidClick = true;
                if (keyword) keywordPaidClick = true;
                w.paid = true;
                done = !w.adClick || keyword;
            }
            if (!done) {
                w.prepared = true;
                if (w.adClick && otherEngine) {
                    w.sourceSite = "Undetermined2";
                } else if (referrer.size() < 7) {
                    w.sourceSite = referrer.size() > 1
                                       ? referrer
                                       : std::string(w.adClick ? "Undetermined2" : "Undetermined");
                } else {
                    std::string r = referrer;
                    if (r.size() > 255) {
                        std::size_t epl = r.find(kS.placementListKey);
                        if (epl != std::string::npos) {
                            std::size_t amp = r.find('&', epl);
                            r.erase(epl + 1, (amp == std::string::npos ? r.size() : amp) - (epl + 1));
                        }
                    }
                    std::string_view rest = r;
                    if (rest.starts_with("http://"))
                        rest.remove_prefix(7);
                    else if (rest.starts_with("https://"))
                        rest.remove_prefix(8);
                    w.sourceSite = HostPart(rest);
                }
            }
        }
    }

    // 6. Source numbering.
    if (w.prepared && !w.sourceSite.empty()) {
        ctx_.caches->refererPages.Number(w.sourceSite);
        w.pending = true;
    }
    // 7. The scan learns that paid-click data exist.
    if (w.pending || w.paid) ctx_.paidClickFlag = true;
}

// ---- consolidation ---------------------------------------------------------------------------

namespace {

// Keeps the first of the repeated log records of one click: redirects never count, and an
// answer near (below 10 s) a related earlier answer is a repeat.
class RepeatRule {
  public:
    bool Keep(std::int32_t time, int status) {
        auto near = [&](std::int32_t last) {
            return last != kUnset && std::abs(std::int64_t(time) - last) < 10;
        };
        switch (status) {
        case 200: {
            bool keep = !near(last301_) && !near(last304_) && !near(last206_);
            last200_ = time;
            return keep;
        }
        case 206: {
            bool keep = !near(last301_) && !near(last304_) && !near(last206_) && !near(last200_);
            last206_ = time;
            return keep;
        }
        case 304: {
            bool keep = !near(last301_) && !near(last304_) && !near(last206_) && !near(last200_);
            last304_ = time;
            return keep;
        }
        case 301:
        case 302:
        case 303:
            last301_ = time;
            return false;
        default:
            return false;
        }
    }
    std::int32_t Last200() const { return last200_; }
    static constexpr std::int32_t kUnset = INT32_MIN;

  private:
    std::int32_t last200_ = kUnset, last206_ = kUnset, last301_ = kUnset, last304_ = kUnset;
};

template <typename T> void KeepByRepeatRule(std::vector<T>& list) {
    RepeatRule rule;
    std::vector<T> kept;
    for (T& item : list)
        if (rule.Keep(item.time, item.status)) kept.push_back(std::move(item));
    list = std::move(kept);
}

} // namespace

void ClickPathSession::ConsolidatePaidClickHits() {
    if (paidHitsConsolidated) return;
    paidHitsConsolidated = true;
    if (proxyOnlyVisitor || !extras_) return;
    // The tags are read against the paid-click records only, and no record is added once the
    // session's hits are consolidated: a session without records keeps no tags.
    if (!extras_->paidClickRecords.empty() && !extras_->paidClickHits.empty()) {
        auto& tags = extras_->paidClickTagValues;
        if (!tags) tags = std::make_unique<std::set<std::string>>();
        for (const PaidClickHit& h : extras_->paidClickHits)
            tags->insert(h.tagValue);
    }
    KeepByRepeatRule(extras_->paidClickHits);
    for (const PaidClickHit& h : extras_->paidClickHits)
        if (h.tagValue.size() >= 2) ctx_.claimedTagValues.insert(h.tagValue);
}

void ClickPathSession::ConsolidateMarkedReferrerHits() {
    if (markedHitsConsolidated) return;
    markedHitsConsolidated = true;
    if (proxyOnlyVisitor || !extras_) return;
    KeepByRepeatRule(extras_->markedReferrerHits);
}

void ClickPathSession::ConsolidatePaidClickRecords() {
    if (paidRecordsConsolidated) return;
    paidRecordsConsolidated = true;
    if (proxyOnlyVisitor) return;
    doubleClickMarker = false;
    ConsolidatePaidClickHits();
    if (!extras_) return;
    std::vector<PaidClickRecord>& records = extras_->paidClickRecords;
    const std::set<std::string>& tags = PaidClickTagValues();

    RepeatRule rule;
    std::vector<PaidClickRecord> collected;
    int nearClicks = 0;
    for (PaidClickRecord& r : records) {
        if (rule.Last200() != RepeatRule::kUnset && std::abs(std::int64_t(r.time) - rule.Last200()) < 60 &&
            ++nearClicks > 1)
            doubleClickMarker = true;
        if (tags.count(r.keyword)) continue; // already a paid-click hit
        if (rule.Keep(r.time, r.status)) collected.push_back(std::move(r));
    }
    records.clear();

    bool keep = false;
    for (const PaidClickRecord& r : collected) {
        if (r.keyword.empty()) {
            keep = true;
            break;
        }
        if (!ctx_.claimedTagValues.count(r.keyword) && !ctx_.claimedRecordKeywords.count(r.keyword))
            keep = true;
    }
    // The first loop was the tags' only reader: the set would otherwise hold a node per paid hit
    // of the pass through every later report.
    extras_->paidClickTagValues.reset();
    if (keep && !session_text::Contains(LongestUserAgent(), kS.replayAgent)) {
        for (PaidClickRecord& r : collected) {
            if (r.keyword.size() >= 2) ctx_.claimedRecordKeywords.insert(r.keyword);
            records.push_back(std::move(r));
        }
    }
}

void ClickPathSession::MatchPaidClickRecords(std::string_view engineText) {
    if (!extras_) return;
    std::vector<PaidClickRecord>& records = extras_->paidClickRecords;
    const bool other =
        Contains(engineText, kS.otherSearchHosts[0]) || Contains(engineText, kS.otherSearchHosts[1]);
    std::vector<PaidClickRecord> remaining;
    for (PaidClickRecord& r : records) {
        if (engineText.empty() || !Contains(r.sourceSite, engineText)) {
            remaining.push_back(std::move(r));
            continue;
        }
        if (!other) searchPaidClick = true;
        extras_->paidClickHits.push_back(
            PaidClickHit{r.time, r.sourceSite, r.pageId, r.status, r.keyword, other});
        paidClick = true;
    }
    records = std::move(remaining);
    if (records.empty()) hasPaidClickRecords = false;
}

} // namespace quarn
