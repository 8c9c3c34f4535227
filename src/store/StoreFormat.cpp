#include "store/StoreFormat.h"

#include <cstring>

#include "platform/Bytes.h"

namespace quarn::storefmt {

Header Header::New() {
    Header h;
    std::memcpy(h.version.data(), kVersionWritten, std::strlen(kVersionWritten));
    return h;
}

void Header::Write(unsigned char* out) const {
    std::memset(out, 0, kHeaderBytes);
    le::PutI32(out, blockSize);
    std::memcpy(out + 4, version.data(), kVersionSize);
    le::PutI16(out + 34, tableCount);
    le::PutI32(out + 36, nextFree);
    le::PutI32(out + 40, lastDefPage);
    le::PutI32(out + 44, firstDefPage);
}

Header Header::Read(const unsigned char* in) {
    Header h;
    h.blockSize = le::GetI32(in);
    std::memcpy(h.version.data(), in + 4, kVersionSize);
    h.tableCount = le::GetI16(in + 34);
    h.nextFree = le::GetI32(in + 36);
    h.lastDefPage = le::GetI32(in + 40);
    h.firstDefPage = le::GetI32(in + 44);
    return h;
}

std::string_view Header::Version() const { return {version.data(), ::strnlen(version.data(), kVersionSize)}; }

bool Header::VersionSupported() const {
    const std::string_view v = Version();
    return v == kVersionWritten || v == kVersionAccepted;
}

void PageHeader::Write(unsigned char* page) const {
    std::memset(page, 0, kDefPageHeaderSize);
    page[def::kKind] = kind;
    page[def::kActive] = active;
    const std::string_view n = TableNameOnDisk(name);
    std::memcpy(page + def::kName, n.data(), n.size());
    le::PutI16(page + def::kNbFields, nbFields);
    le::PutI32(page + def::kWritePos, writePos);
    le::PutI32(page + def::kLastRecord, lastRecord);
    le::PutI32(page + def::kLink, link);
    le::PutI32(page + def::kLastDataPage, lastDataPage);
    le::PutI32(page + def::kFirstDataPage, firstDataPage);
    le::PutI32(page + def::kRecordCount, recordCount);
}

PageHeader PageHeader::Read(const unsigned char* page) {
    PageHeader h;
    h.kind = page[def::kKind];
    h.active = page[def::kActive];
    const char* n = reinterpret_cast<const char*>(page + def::kName);
    h.name.assign(n, ::strnlen(n, kTableNameMax));
    h.nbFields = le::GetI16(page + def::kNbFields);
    h.writePos = le::GetI32(page + def::kWritePos);
    h.lastRecord = le::GetI32(page + def::kLastRecord);
    h.link = le::GetI32(page + def::kLink);
    h.lastDataPage = le::GetI32(page + def::kLastDataPage);
    h.firstDataPage = le::GetI32(page + def::kFirstDataPage);
    h.recordCount = le::GetI32(page + def::kRecordCount);
    return h;
}

std::string_view TableNameOnDisk(std::string_view name) {
    const std::size_t nul = name.find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    return name.substr(0, kTableNameMax);
}

unsigned char PageChecksum(const unsigned char* page) {
    int sum = 0;
    for (int i = 0; i < kDefPageSize; ++i)
        sum += static_cast<signed char>(page[i]);
    return static_cast<unsigned char>(sum % 255);
}

void SealPage(unsigned char* page) { page[kChecksumOffset] = PageChecksum(page); }

} // namespace quarn::storefmt
