// The bytes of a store file: the header block, the definition pages with their checksum and the
// data pages. Every number goes through platform/Bytes.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::storefmt {

constexpr std::int32_t kHeaderBlockSize = 1024;
constexpr std::int32_t kHeaderBytes = 48; // the part of the header block that carries data
constexpr std::int32_t kDefPageSize = 2048;
constexpr std::int32_t kDefPageHeaderSize = 84;
constexpr std::int32_t kFieldsPerDefPage = 32;
constexpr std::int32_t kDescriptorsOffset = 84;
constexpr std::int32_t kChecksumOffset = 2047;
constexpr std::int32_t kDataPageSize = 32768;
constexpr std::int32_t kDataPageFirstRecord = 4;
// A record may end at this page offset at the latest: byte 32767 is never part of a record.
constexpr std::int32_t kDataPageRecordLimit = 32767;
constexpr std::int32_t kMaxRecordLength = kDataPageRecordLimit - kDataPageFirstRecord;
constexpr std::size_t kTableNameMax = 46;
constexpr std::size_t kVersionSize = 30;
constexpr const char* kVersionWritten = "1.2";
constexpr const char* kVersionAccepted = "1.1";
constexpr const char* kFreeChunksName = "FREE_CHUNKS";
constexpr const char* kAvailOffsetName = "AVAIL_OFFSET";
constexpr unsigned char kLiveFlag = ' ';
constexpr unsigned char kDeletedFlag = '*';

// Offsets inside a definition page header.
namespace def {
constexpr int kKind = 0, kActive = 1, kName = 2, kReserved = 48, kNbFields = 52, kWritePos = 56,
              kLastRecord = 60, kLink = 64, kLastDataPage = 68, kFirstDataPage = 72, kRecordCount = 76,
              kInsertCounter = 80;
}

// The first 48 bytes of the header block.
struct Header {
    std::int32_t blockSize = kHeaderBlockSize;
    std::array<char, kVersionSize> version{};
    std::int16_t tableCount = 0;
    std::int32_t nextFree = kHeaderBlockSize;
    std::int32_t lastDefPage = 0;
    std::int32_t firstDefPage = 0;

    static Header New();
    void Write(unsigned char* out) const; // kHeaderBytes
    static Header Read(const unsigned char* in);
    std::string_view Version() const;
    bool VersionSupported() const;
};

// The table-level values of a definition page header.
struct PageHeader {
    std::uint8_t kind = 1;
    std::uint8_t active = 1;
    std::string name; // at most kTableNameMax bytes
    std::int16_t nbFields = 0;
    std::int32_t writePos = 0;
    std::int32_t lastRecord = 0;
    std::int32_t link = 0;
    std::int32_t lastDataPage = 0;
    std::int32_t firstDataPage = 0;
    std::int32_t recordCount = 0;

    void Write(unsigned char* page) const; // the first kDefPageHeaderSize bytes; insert counter 0
    static PageHeader Read(const unsigned char* page);
};

// The name as it is kept: cut to its first 46 bytes (and at an embedded NUL).
std::string_view TableNameOnDisk(std::string_view name);

// Sum of the page's 2048 bytes as signed bytes, remainder modulo 255 with the sign of the sum.
unsigned char PageChecksum(const unsigned char* page);
// Computes the checksum (byte 2047 taking part with its present value) and stores it.
void SealPage(unsigned char* page);

} // namespace quarn::storefmt
