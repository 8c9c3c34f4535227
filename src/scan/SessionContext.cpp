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

namespace {

// The short form of text written into out (emptied first); false for "-" or an empty text.
bool WriteShortHost(std::string_view t, std::string& out) {
    if (t.empty() || t == "-") return false;
    out.clear();
    if (t.starts_with("https://")) {
        out = "https://";
        t.remove_prefix(8);
    } else if (t.starts_with("http://")) {
        t.remove_prefix(7);
    }
    std::size_t end = 0;
    while (end < t.size() && t[end] != '/' && t[end] != '?')
        ++end;
    const std::string_view host = t.substr(0, end);
    if (!host.starts_with("www.")) out += "www.";
    out += host;
    return true;
}

} // namespace

bool NormalizeUrl(std::string& text) {
    std::string out;
    if (!WriteShortHost(text, out)) return false;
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
    if (!table || !IsExternalReferrer(referrer, subDomain, siteDomain)) return -1;
    return ShortIdOfExternalReferrer(referrer, *table);
}

std::int32_t ShortIdOfExternalReferrer(std::string_view referrer, TextDictionary& table) {
    // A buffer kept over the calls of a thread: the host is numbered, never kept from here.
    thread_local std::string host;
    return WriteShortHost(referrer, host) ? table.Number(host) : -1;
}

} // namespace quarn
