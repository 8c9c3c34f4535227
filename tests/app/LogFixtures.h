// Generated access logs for the document's tests: NCSA combined records at given times, written
// plain, gzip or zip.
#pragma once

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "util/Calendar.h"

namespace quarn::test {

// One combined record at calendar time t (UTC), page /p<n>.html.
inline std::string CombinedLine(std::time_t t, int n) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "10.0.%d.%d - - [%02d/%s/%d:%02d:%02d:%02d +0000] \"GET /p%d.html HTTP/1.1\" 200 100 "
                  "\"http://www.example.org/\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n",
                  (n / 250) % 250, n % 250 + 1, tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, n);
    return buf;
}

// One combined record of a request line ("GET /p.html") at calendar time t (UTC), with the
// cookie field when cookie is not empty.
inline std::string CombinedRecord(const std::string& address, std::time_t t, const std::string& request,
                                  int status, int bytes, const std::string& referrer,
                                  const std::string& agent, const std::string& cookie = {}) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&t, &tm);
    char date[64];
    std::snprintf(date, sizeof date, "%02d/%s/%d:%02d:%02d:%02d +0000", tm.tm_mday, months[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = address + " - - [" + date + "] \"" + request + " HTTP/1.1\" " +
                       std::to_string(status) + " " + std::to_string(bytes) + " \"" + referrer + "\" \"" +
                       agent + "\"";
    if (!cookie.empty()) line += " \"" + cookie + "\"";
    return line + "\n";
}

inline std::time_t Utc(int year, int month, int day, int hour = 12) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    return timegm(&tm);
}

// The system's calendar seconds of a UTC time (what record times and "RepInfo.inf" hold).
inline std::int32_t Calendar(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return DateToSeconds(tm);
}

// count records from start, step seconds apart, numbered from first.
inline std::string Records(std::time_t start, int count, int step, int first = 0) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += CombinedLine(start + static_cast<std::time_t>(i) * step, first + i);
    return text;
}

enum class LogPacking { Plain, Gzip, Zip };

inline std::filesystem::path WriteLog(const std::filesystem::path& path, const std::string& text,
                                      LogPacking packing) {
    std::filesystem::create_directories(path.parent_path());
    switch (packing) {
    case LogPacking::Plain: {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        break;
    }
    case LogPacking::Gzip: {
        gzFile g = gzopen(path.c_str(), "wb");
        gzwrite(g, text.data(), static_cast<unsigned>(text.size()));
        gzclose(g);
        break;
    }
    case LogPacking::Zip: {
        zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        zip_fileinfo info{};
        zipOpenNewFileInZip(z, "access.log", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(z, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(z);
        zipClose(z, nullptr);
        break;
    }
    }
    return path;
}

} // namespace quarn::test
