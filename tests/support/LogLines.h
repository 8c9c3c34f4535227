// Access-log lines for tests: one hit's fields written as an NCSA combined line or as a W3C
// extended line under a "#Fields:" header, at UTC times. Every field has a plain default, so a
// test names only the fields its case is about.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

inline std::time_t Utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

// One hit, set field by field: LogLine().Address("10.0.0.9").Url("/a.html").Status(404).Ncsa().
class LogLine {
  public:
    LogLine& Address(std::string v) { return Set(address, std::move(v)); }
    LogLine& At(std::time_t t) { return Set(time, t); }
    LogLine& User(std::string v) { return Set(user, std::move(v)); }
    LogLine& Method(std::string v) { return Set(method, std::move(v)); }
    LogLine& Url(std::string v) { return Set(url, std::move(v)); } // with its query, if any
    LogLine& Status(int v) { return Set(status, v); }
    LogLine& Bytes(long long v) { return Set(bytes, v); }
    LogLine& Referrer(std::string v) { return Set(referrer, std::move(v)); }
    LogLine& Agent(std::string v) { return Set(agent, std::move(v)); }
    LogLine& Cookie(std::string v) { return Set(cookie, std::move(v)); } // empty: no cookie

    // The combined line, without a line end; a cookie goes in a trailing quoted field.
    std::string Ncsa() const {
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm tm{};
        gmtime_r(&time, &tm);
        char date[64];
        std::snprintf(date, sizeof date, "%02d/%s/%d:%02d:%02d:%02d +0000", tm.tm_mday, kMonths[tm.tm_mon],
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::string line = address + " - " + user + " [" + date + "] \"" + method + " " + url +
                           " HTTP/1.1\" " + std::to_string(status) + " " + std::to_string(bytes) + " \"" +
                           referrer + "\" \"" + agent + "\"";
        if (!cookie.empty()) line += " \"" + cookie + "\"";
        return line;
    }

    // The values of the named W3C fields, space-separated, without a line end. Spaces inside a
    // value become '+', an empty value is "-", and a field the builder does not know is "-".
    std::string W3c(const std::vector<std::string>& fields) const {
        std::tm tm{};
        gmtime_r(&time, &tm);
        const std::string::size_type q = url.find('?');
        std::string line;
        for (const std::string& f : fields) {
            std::string v;
            char buf[32];
            if (f == "date") {
                std::snprintf(buf, sizeof buf, "%d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
                v = buf;
            } else if (f == "time") {
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
                v = buf;
            } else if (f == "c-ip") {
                v = address;
            } else if (f == "cs-username") {
                v = user;
            } else if (f == "cs-method") {
                v = method;
            } else if (f == "cs-uri-stem") {
                v = url.substr(0, q);
            } else if (f == "cs-uri-query") {
                v = q == std::string::npos ? std::string() : url.substr(q + 1);
            } else if (f == "sc-status") {
                v = std::to_string(status);
            } else if (f == "sc-bytes") {
                v = std::to_string(bytes);
            } else if (f == "cs(Referer)") {
                v = referrer;
            } else if (f == "cs(User-Agent)") {
                v = agent;
            } else if (f == "cs(Cookie)") {
                v = cookie;
            }
            for (char& c : v)
                if (c == ' ') c = '+';
            if (!line.empty()) line += ' ';
            line += v.empty() ? "-" : v;
        }
        return line;
    }

  private:
    template <class T, class V> LogLine& Set(T& field, V&& value) {
        field = std::forward<V>(value);
        return *this;
    }

    std::string address = "10.0.0.1";
    std::time_t time = Utc(2024, 5, 1);
    std::string user = "-";
    std::string method = "GET";
    std::string url = "/index.html";
    int status = 200;
    long long bytes = 100;
    std::string referrer = "-";
    std::string agent = "Mozilla/5.0 (X11; Linux x86_64)";
    std::string cookie;
};

// The "#Fields:" header line of a W3C log with these fields, with its line end.
inline std::string W3cFields(const std::vector<std::string>& fields) {
    std::string line = "#Fields:";
    for (const std::string& f : fields)
        line += " " + f;
    return line + "\n";
}

} // namespace quarn::test
