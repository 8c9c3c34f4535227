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

#include "LogLines.h"
#include "util/Calendar.h"

namespace quarn::test {

// One combined record at calendar time t (UTC), page /p<n>.html.
inline std::string CombinedLine(std::time_t t, int n) {
    return LogLine()
               .Address("10.0." + std::to_string((n / 250) % 250) + "." + std::to_string(n % 250 + 1))
               .At(t)
               .Url("/p" + std::to_string(n) + ".html")
               .Referrer("http://www.example.org/")
               .Ncsa() +
           "\n";
}

// One combined record of a request line ("GET /p.html") at calendar time t (UTC), with the
// cookie field when cookie is not empty.
inline std::string CombinedRecord(const std::string& address, std::time_t t, const std::string& request,
                                  int status, int bytes, const std::string& referrer,
                                  const std::string& agent, const std::string& cookie = {}) {
    const std::string::size_type space = request.find(' ');
    return LogLine()
               .Address(address)
               .At(t)
               .Method(request.substr(0, space))
               .Url(request.substr(space + 1))
               .Status(status)
               .Bytes(bytes)
               .Referrer(referrer)
               .Agent(agent)
               .Cookie(cookie)
               .Ncsa() +
           "\n";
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
