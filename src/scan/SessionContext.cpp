#include "scan/SessionContext.h"

#include "store/TextDictionary.h"
#include "util/Calendar.h"
#include "util/UrlFunctions.h"

namespace quarn {

std::int32_t SessionScanContext::MidnightOf(const std::tm& date) {
    // The whole date is compared: a day of the month that repeats in another month, or a late
    // record of the day before, gets its own midnight.
    if (date.tm_mday != midnightDay_ || date.tm_mon != midnightMonth_ || date.tm_year != midnightYear_) {
        std::tm day{};
        day.tm_year = date.tm_year;
        day.tm_mon = date.tm_mon;
        day.tm_mday = date.tm_mday;
        midnight_ = DateToSeconds(day);
        midnightYear_ = date.tm_year;
        midnightMonth_ = date.tm_mon;
        midnightDay_ = date.tm_mday;
    }
    return midnight_;
}

bool NormalizeUrl(std::string& text) {
    if (text.empty() || text == "-") return false;
    std::string_view t = text;
    std::string scheme;
    if (t.starts_with("https://")) {
        scheme = "https://";
        t.remove_prefix(8);
    } else if (t.starts_with("http://")) {
        t.remove_prefix(7);
    }
    std::size_t end = t.find_first_of("/?");
    std::string_view host = t.substr(0, end);
    std::string out = scheme;
    if (!host.starts_with("www.")) out += "www.";
    out += host;
    text = std::move(out);
    return true;
}

bool ShortReferrerHost(std::string_view referrer, std::string_view siteDomain, bool subDomain,
                       std::string& host) {
    if (!IsExternalReferrer(referrer, subDomain, siteDomain)) return false;
    host.assign(referrer);
    return NormalizeUrl(host);
}

std::int32_t GetShortReferrerId(std::string_view referrer, TextDictionary* table, std::string_view siteDomain,
                                bool subDomain) {
    std::string host;
    if (!table || !ShortReferrerHost(referrer, siteDomain, subDomain, host)) return -1;
    return table->Number(host);
}

} // namespace quarn
