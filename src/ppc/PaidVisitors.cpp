#include "ppc/PaidVisitors.h"

#include <cctype>
#include <unordered_map>

#include "output/ReportEngine.h"
#include "platform/Messages.h"
#include "reports/PaidVisitorFiles.h"
#include "reports/WorkFileEscaping.h"

namespace quarn {

namespace {

// The phrase of a search referrer ("q=" after its '?') and the referrer cut before the '?'.
void SplitReferrer(std::string& referrer, std::string& phrase, bool searchReport) {
    if (referrer.size() <= 1) return;
    const std::size_t question = referrer.find('?');
    if (question == std::string::npos) return;
    std::size_t q = referrer.find("?q=", question);
    if (q == std::string::npos) q = referrer.find("&q=", question);
    if (q != std::string::npos && searchReport) {
        const std::size_t start = q + 3;
        const std::size_t amp = referrer.find('&', start);
        phrase = referrer.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    }
    referrer.resize(question);
}

void CountDisplayClick(PaidVisitorData& data, const std::string& referrer, std::int32_t stayTime,
                       bool firstClick) {
    if (referrer.empty() || stayTime < 0) return;
    const std::string host =
        referrer.size() >= 4 && referrer.compare(0, 4, "www.") == 0 ? referrer.substr(4) : referrer;
    auto [it, added] = data.displayReferrerStats.try_emplace(host);
    DisplayReferrerFigures& f = it->second;
    ++f.clicks;
    if (added || firstClick) {
        ++f.visitors;
        f.over120 += stayTime > 120;
        f.over180 += stayTime > 180;
    }
}

float Percent(std::int32_t part, std::int32_t whole) {
    return whole == 0 ? 0.0f : static_cast<float>(static_cast<double>(part) / whole * 100.0);
}

} // namespace

const char* PaidVisitorFileName(int reportId) {
    if (reportId == kDisplayNetworkReportId) return kDisplayNetworkUsersFileName;
    if (reportId == kPaidReferrerReportId) return kPaidReferrerUsersFileName;
    return kPaidSearchUsersFileName;
}

std::string NormalizeSearchPhrase(std::string_view phrase) {
    std::string out;
    out.reserve(phrase.size());
    for (char c : phrase)
        out += c == '+' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out.erase(out.find_last_not_of(' ') + 1);
    out.erase(0, first);
    return out;
}

PaidVisitorData LoadPaidVisitors(const std::filesystem::path& file, int reportId,
                                 const BrowserMap& longBrowsers, std::int32_t allVisits,
                                 const std::function<void(const std::string&)>& status) {
    PaidVisitorData data;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return data;
    const bool search = reportId == kPaidSearchReportId;
    std::unordered_map<std::string, std::int32_t> referrerIds;
    std::string content;
    ReadWorkFile(file, content);
    std::int32_t lineNumber = 0;
    ForEachWorkFileLine(content, [&](std::string_view text) {
        ++lineNumber;
        if (status && lineNumber % 200 == 0)
            status("Extracting user's sessions to build reports, please wait, current line:" +
                   std::to_string(lineNumber));
        if (text.empty()) return;
        PaidVisitorLine line;
        if (!ParsePaidVisitorLine(text, line)) {
            ++data.damagedLines;
            return;
        }
        PpcUserSession user;
        user.session = line.sessionNumber;
        user.marked = line.marked;
        user.address = std::move(line.clientAddress);
        user.cookie = line.visitorCookie.empty() ? std::string("-") : std::move(line.visitorCookie);
        user.spiderFlag = line.spiderMark;
        user.isIpv6 = line.ipv6Mark;
        user.browserId = line.browserNumber;
        user.stayTime = line.stayTime;
        ++data.paidBrowserCounts[user.browserId];
        ++data.paidVisitorCount;

        bool firstClick = true;
        for (PaidVisitorLine::Visit& visit : line.visits) {
            PpcUserClick click;
            click.time = visit.time;
            click.pageId = visit.pageId;
            click.tag = std::move(visit.second);
            std::string referrer = std::move(visit.text);
            std::string phrase;
            SplitReferrer(referrer, phrase, search);
            if (!search) {
                phrase = referrer;
                CountDisplayClick(data, phrase, user.stayTime, firstClick);
                firstClick = false;
            }
            if (!phrase.empty()) {
                phrase = NormalizeSearchPhrase(phrase);
                // The key is cut before it is looked up, so every click of a long referrer
                // counts under the one key that the report shows.
                if (!search && phrase.size() > kPaidReferrerChars) phrase.resize(kPaidReferrerChars);
                auto& perSession = data.keywordAddressHits[phrase];
                auto [hit, added] = perSession.try_emplace(user.session, user.address, 0);
                ++hit->second.second;
            }
            if (!search) {
                phrase.clear();
                if (referrer.size() > kPaidReferrerChars) referrer.resize(kPaidReferrerChars);
            }
            auto [id, added] =
                referrerIds.try_emplace(referrer, static_cast<std::int32_t>(referrerIds.size()));
            if (added) data.clickReferrers.emplace(id->second, referrer);
            click.referrerId = id->second;
            click.phrase = std::move(phrase);
            user.clicks.push_back(std::move(click));
        }
        // The file lists the sessions in order: each goes after the last one without a search.
        data.paidSessions.try_emplace(data.paidSessions.end(), user.session, std::move(user));
    });
    // Each click counted for a phrase is one of its sessions' clicks: the totals come from those
    // counts in key order, without a second look-up per click.
    for (const auto& [phrase, sessions] : data.keywordAddressHits) {
        std::int32_t clicks = 0;
        for (const auto& [session, hit] : sessions)
            clicks += hit.second;
        data.keywordHits.emplace_hint(data.keywordHits.end(), phrase, clicks);
    }
    if (data.damagedLines > 0)
        ShowMessage(std::to_string(data.damagedLines) + " damaged line(s) of the paid-visitor file " +
                    file.string() + " were skipped");

    std::int64_t visitors = 0, over120 = 0, over180 = 0;
    for (const auto& [host, f] : data.displayReferrerStats) {
        visitors += f.visitors;
        over120 += f.over120;
        over180 += f.over180;
    }
    if (visitors > 0) {
        data.displayShareOver120 = static_cast<double>(over120) / static_cast<double>(visitors);
        data.displayShareOver180 = static_cast<double>(over180) / static_cast<double>(visitors);
    }
    for (const auto& [id, count] : data.paidBrowserCounts)
        data.paidBrowserShares[id] = {Percent(count, data.paidVisitorCount), count};
    for (const auto& [text, entry] : longBrowsers)
        data.allBrowserShares[entry.number] = {Percent(entry.count, allVisits), entry.count};
    return data;
}

} // namespace quarn
