#include "LogTestFiles.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quarn::test {

std::string ReadTestLog(const std::string& name) {
    std::ifstream in(std::filesystem::path(QUARN_TEST_DATA_DIR) / "logs" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_FALSE(ss.str().empty()) << name;
    return ss.str();
}

std::string WithCrLf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void WriteGzip(const std::filesystem::path& path, const std::string& content, int members) {
    std::string all;
    std::size_t step = (content.size() + members - 1) / members;
    for (int m = 0; m < members; ++m) {
        std::string part = content.substr(std::min(content.size(), m * step), step);
        auto tmp = path.string() + ".part";
        gzFile f = gzopen(tmp.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!part.empty())
            ASSERT_EQ(gzwrite(f, part.data(), static_cast<unsigned>(part.size())),
                      static_cast<int>(part.size()));
        ASSERT_EQ(gzclose(f), Z_OK);
        std::ifstream in(tmp, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
        std::filesystem::remove(tmp);
    }
    std::ofstream(path, std::ios::binary) << all;
}

void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 1),
                  ZIP_OK);
        if (!content.empty())
            ASSERT_EQ(zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
    }
    ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

std::string Utf16Bytes(const std::u16string& text, bool bigEndian, bool bom) {
    std::string out;
    auto put = [&](char16_t u) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    if (bom) put(0xFEFF);
    for (char16_t u : text)
        put(u);
    return out;
}

std::string RecordSummary(const LogHit& h) {
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", h.dateTime.tm_year + 1900,
                  h.dateTime.tm_mon + 1, h.dateTime.tm_mday, h.dateTime.tm_hour, h.dateTime.tm_min,
                  h.dateTime.tm_sec);
    return h.clientAddress + "|" + h.userName + "|" + date + "|" + h.url + "|" + h.status + "|" +
           std::to_string(h.bytesSent) + "|" + h.referrer + "|" + h.userAgent + "|" + h.cookie;
}

std::vector<std::string> ReadRecords(DataLog& log, int dateOrder) {
    std::vector<std::string> out;
    int order = dateOrder;
    if (!log.DetectLogFormat(order, -1)) {
        ADD_FAILURE() << "detection refused " << log.Path();
        return out;
    }
    bool complete = true;
    for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
        if (r == kParseRecord) out.push_back(RecordSummary(log.Hit()));
    return out;
}

} // namespace quarn::test
