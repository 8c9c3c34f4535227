#include "store/StoreIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Bytes.h"
#include "store/FieldDescriptor.h"
#include "store/StoreFile.h"

namespace quarn {

void IndexDescriptor::Write(unsigned char* out) const {
    std::memset(out, 0, kDiskSize);
    le::PutI16(out, field);
    out[2] = type;
    le::PutI16(out + 4, keyWidth);
    out[6] = duplicates ? 1 : 0;
    le::PutI32(out + 8, count);
    le::PutI32(out + 12, start);
    le::PutI32(out + 16, end);
    le::PutI32(out + 20, insertCounter);
}

IndexDescriptor IndexDescriptor::Read(const unsigned char* in) {
    IndexDescriptor d;
    d.field = le::GetI16(in);
    d.type = in[2];
    d.keyWidth = le::GetI16(in + 4);
    d.duplicates = in[6] != 0;
    d.count = le::GetI32(in + 8);
    d.start = le::GetI32(in + 12);
    d.end = le::GetI32(in + 16);
    d.insertCounter = le::GetI32(in + 20);
    return d;
}

bool IndexKeyKindOf(std::uint8_t type, IndexKeyKind& kind) {
    if (type == 3 || type == 4 || type == 5)
        kind = IndexKeyKind::Unsigned32;
    else if (type == 6)
        kind = IndexKeyKind::Double;
    else if (IsTextFieldType(type))
        kind = IndexKeyKind::Text;
    else
        return false;
    return true;
}

int CompareIndexKeys(IndexKeyKind kind, const unsigned char* a, const unsigned char* b, int width) {
    switch (kind) {
    case IndexKeyKind::Unsigned32: {
        const std::uint32_t x = le::GetU32(a), y = le::GetU32(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case IndexKeyKind::Double: {
        // NaN sorts after every number so that the order stays a strict weak order.
        const double x = le::GetF64(a), y = le::GetF64(b);
        const bool nx = std::isnan(x), ny = std::isnan(y);
        if (nx || ny) return nx == ny ? 0 : nx ? 1 : -1;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case IndexKeyKind::Text:
        return std::memcmp(a, b, static_cast<std::size_t>(width));
    }
    return 0;
}

std::vector<unsigned char> MakeSearchKey(IndexKeyKind kind, const void* key, int width) {
    std::vector<unsigned char> k(static_cast<std::size_t>(width > 0 ? width : 0), 0);
    if (!key || k.empty()) return k;
    switch (kind) {
    case IndexKeyKind::Unsigned32: {
        std::uint32_t v;
        std::memcpy(&v, key, sizeof v);
        if (k.size() >= 4) le::PutU32(k.data(), v);
        break;
    }
    case IndexKeyKind::Double: {
        double v;
        std::memcpy(&v, key, sizeof v);
        if (k.size() >= 8) le::PutF64(k.data(), v);
        break;
    }
    case IndexKeyKind::Text: {
        const char* s = static_cast<const char*>(key);
        std::memcpy(k.data(), s, ::strnlen(s, k.size()));
        break;
    }
    }
    return k;
}

std::int64_t IndexFile::SlotCount(std::int64_t n) {
    if (n == 0) return 16385;
    if (n == 1) return 1;
    std::int64_t p = 1;
    while (p < n)
        p <<= 1;
    return p + 1;
}

std::shared_ptr<IndexFile> IndexFile::Load(const std::filesystem::path& p, bool& missing) {
    missing = false;
    auto idx = std::make_shared<IndexFile>();
    StoreFile& f = idx->file_;
    if (!f.open(p, StoreFile::Mode::Read)) {
        std::error_code ec;
        missing = !std::filesystem::exists(p, ec);
        return nullptr;
    }
    bool linked = true;
    if (!f.stamp(idx->loadedLength_, idx->loadedWrittenNs_, linked)) return nullptr;
    if (f.size() < kHeaderSize || f.size() > INT32_MAX) return nullptr;
    idx->bytes_.resize(static_cast<std::size_t>(f.size()));
    if (!f.readAt(0, idx->bytes_.data(), idx->bytes_.size())) return nullptr;
    const int inUse = le::GetI16(idx->bytes_.data() + 50);
    idx->inUse_ = inUse < 0 ? 0 : inUse > kMaxDescriptors ? kMaxDescriptors : inUse;
    for (int i = 0; i < kMaxDescriptors; ++i) {
        IndexDescriptor d = IndexDescriptor::Read(idx->bytes_.data() + 56 + i * IndexDescriptor::kDiskSize);
        const std::int64_t need =
            static_cast<std::int64_t>(d.start) +
            static_cast<std::int64_t>(d.count) * (static_cast<std::int64_t>(d.keyWidth) + 4);
        // Numbers are compared in their full size, so their key width must be exactly it.
        IndexKeyKind kind;
        const bool widthFits =
            IndexKeyKindOf(d.type, kind) && (kind == IndexKeyKind::Unsigned32 ? d.keyWidth == 4
                                             : kind == IndexKeyKind::Double   ? d.keyWidth == 8
                                                                              : d.keyWidth > 0);
        d.usable = widthFits && d.count >= 0 && d.start >= kHeaderSize &&
                   need <= static_cast<std::int64_t>(idx->bytes_.size());
        idx->desc_[i] = d;
    }
    return idx;
}

bool IndexFile::unchanged() const {
    std::int64_t length = 0, written = 0;
    bool linked = false;
    return file_.stamp(length, written, linked) && linked && length == loadedLength_ &&
           written == loadedWrittenNs_;
}

const IndexDescriptor* IndexFile::find(int field) const {
    for (const IndexDescriptor& d : desc_)
        if (d.keyWidth != 0 && d.field == field) return &d;
    return nullptr;
}

bool IndexFile::namesInUse(int field) const {
    for (int i = 0; i < inUse_; ++i)
        if (desc_[i].field == field) return true;
    return false;
}

const unsigned char* IndexFile::key(const IndexDescriptor& d, std::int32_t i) const {
    return bytes_.data() + d.start + static_cast<std::int64_t>(i) * d.slotSize();
}

std::int32_t IndexFile::recordOffset(const IndexDescriptor& d, std::int32_t i) const {
    return le::GetI32(key(d, i) + d.keyWidth);
}

std::int32_t IndexFile::lowerBound(const IndexDescriptor& d, IndexKeyKind kind,
                                   const unsigned char* k) const {
    std::int32_t lo = 0, hi = d.count;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (CompareIndexKeys(kind, key(d, mid), k, d.keyWidth) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool IndexFile::WriteSlots(const std::filesystem::path& p, const std::string& table, const IndexDescriptor& d,
                           const unsigned char* slots, std::int64_t count) {
    const std::int64_t all = SlotCount(count);
    const std::int64_t slotSize = d.keyWidth + 4;
    const std::int64_t total = kHeaderSize + all * slotSize;
    if (total > INT32_MAX) return false;
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, table.data(), std::min(table.size(), kTableNameSize - 1));
    le::PutI16(header + 50, 1);
    IndexDescriptor w = d;
    w.count = static_cast<std::int32_t>(count);
    w.start = kHeaderSize;
    w.end = static_cast<std::int32_t>(total);
    w.Write(header + 56);
    StoreFile f;
    if (!f.open(p, StoreFile::Mode::Create)) return false;
    // The slots past the used ones are zeros: the file is only made that long.
    if (f.writeAt(0, header, sizeof header) &&
        (count == 0 || f.writeAt(kHeaderSize, slots, static_cast<std::size_t>(count * slotSize))) &&
        f.resize(total))
        return true;
    // Half an index would answer lookups wrongly: none at all is the safe state.
    f.close();
    std::error_code ec;
    std::filesystem::remove(p, ec);
    return false;
}

} // namespace quarn
