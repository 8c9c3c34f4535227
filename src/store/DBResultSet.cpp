#include "store/DBResultSet.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/Bytes.h"

namespace quarn {

void DBResultSet::FreeBuffer::operator()(unsigned char* p) const { std::free(p); }

DBResultSet::Buffer DBResultSet::AllocateBuffer(std::size_t bytes) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    void* p = nullptr;
    if (bytes >= 2 * kHuge) {
        // A whole-table buffer: large pages spare one page fault per 4 KB as it fills.
        const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        p = std::aligned_alloc(kHuge, rounded);
#if defined(__linux__)
        if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return Buffer(static_cast<unsigned char*>(p));
}

DBResultSet::DBResultSet(const FieldList& fields) : fields_(fields) {
    int off = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int w = i == 0 ? 4 : fields[i].StoredWidth();
        widths_.push_back(w);
        types_.push_back(fields[i].type);
        offsets_.push_back(off);
        off += w;
    }
    recordSize_ = off;
}

DBResultSet::DBResultSet(int recordSize) : recordSize_(recordSize < 0 ? 0 : recordSize) {}

DBResultSet::DBResultSet(DBResultSet&&) noexcept = default;
DBResultSet& DBResultSet::operator=(DBResultSet&&) noexcept = default;
DBResultSet::~DBResultSet() = default;

void DBResultSet::setContiguous(std::size_t n) {
    if (recordSize_ == 0) return;
    clearRecords();
    contiguous_ = true;
    capacity_ = n + 1;
    buffer_ = AllocateBuffer(slot() * capacity_);
}

void DBResultSet::append(const void* recordWithFlag) {
    appendValues(static_cast<const unsigned char*>(recordWithFlag) + 1);
}

void DBResultSet::reserveContiguous(std::size_t more) {
    if (count_ + more <= capacity_) return;
    // A caller that under-counted must not write past the buffer: grow it.
    std::size_t cap = capacity_ * 2;
    if (cap < count_ + more) cap = count_ + more;
    Buffer bigger = AllocateBuffer(slot() * cap);
    std::memcpy(bigger.get(), buffer_.get(), slot() * count_);
    buffer_ = std::move(bigger);
    capacity_ = cap;
}

void DBResultSet::appendValuesRun(const unsigned char* first, std::size_t count, std::size_t stride) {
    if (count == 0) return;
    if (!contiguous_ || stride != slot()) {
        for (std::size_t i = 0; i < count; ++i)
            appendValues(first + i * stride);
        return;
    }
    reserveContiguous(count);
    unsigned char* dst = buffer_.get() + slot() * count_;
    // The last byte of each slot would hold the next record's flag: it is cleared after.
    std::memcpy(dst, first, slot() * count - 1);
    for (std::size_t i = 0; i < count; ++i)
        dst[slot() * i + static_cast<std::size_t>(recordSize_)] = 0;
    count_ += count;
    offset_ += slot() * count;
}

void DBResultSet::appendValues(const void* values) {
    const auto rs = static_cast<std::size_t>(recordSize_);
    if (contiguous_) {
        reserveContiguous(1);
        std::memcpy(buffer_.get() + slot() * count_, values, rs);
        buffer_[slot() * count_ + rs] = 0;
        ++count_;
        offset_ += slot();
    } else {
        std::unique_ptr<unsigned char[]> copy(new unsigned char[rs + 1]);
        std::memcpy(copy.get(), values, rs);
        copy[rs] = 0;
        list_.push_back(std::move(copy));
    }
}

std::size_t DBResultSet::getCount() const { return contiguous_ ? count_ : list_.size(); }

bool DBResultSet::moveFirst() {
    if (contiguous_) {
        offset_ = 0;
        return count_ >= 1;
    }
    listCursor_ = 0;
    return !list_.empty();
}

bool DBResultSet::moveNext() {
    if (contiguous_) {
        if (offset_ / slot() >= count_) return false;
        offset_ += slot();
        return offset_ / slot() < count_;
    }
    if (listCursor_ >= list_.size()) return false;
    ++listCursor_;
    return listCursor_ < list_.size();
}

unsigned char* DBResultSet::getRecord(std::size_t k) {
    if (k >= getCount()) return nullptr;
    return contiguous_ ? buffer_.get() + slot() * k : list_[k].get();
}

const unsigned char* DBResultSet::getRecord(std::size_t k) const {
    return const_cast<DBResultSet*>(this)->getRecord(k);
}

unsigned char* DBResultSet::getCurrentRecord() {
    return getRecord(contiguous_ ? static_cast<std::size_t>(offset_ / slot()) : listCursor_);
}

const unsigned char* DBResultSet::getCurrentRecord() const {
    return const_cast<DBResultSet*>(this)->getCurrentRecord();
}

bool DBResultSet::getFieldOffset(int& offset, int n) const {
    if (n < 0 || n >= getNbFields()) return false;
    offset = offsets_[static_cast<std::size_t>(n)];
    return true;
}

int DBResultSet::getFieldType(int n) const {
    if (n < 0 || n >= getNbFields()) return -1;
    return types_[static_cast<std::size_t>(n)];
}

int DBResultSet::getFieldWidth(int n) const {
    if (n < 0 || n >= getNbFields()) return -1;
    return fieldWidthAt(n);
}

bool DBResultSet::getField(void* out, int n) const {
    if (n < 0 || n >= getNbFields()) return false;
    const unsigned char* rec = getCurrentRecord();
    if (!rec) return false;
    std::memcpy(out, rec + offsets_[static_cast<std::size_t>(n)], static_cast<std::size_t>(fieldWidthAt(n)));
    return true;
}

bool DBResultSet::setField(const void* in, int n) {
    if (n < 0 || n >= getNbFields()) return false;
    unsigned char* rec = getCurrentRecord();
    if (!rec) return false;
    std::memcpy(rec + offsets_[static_cast<std::size_t>(n)], in, static_cast<std::size_t>(fieldWidthAt(n)));
    return true;
}

namespace {
template <class T, class Get> T ReadNumber(const DBResultSet& rs, int n, int width, Get get) {
    if (n < 0 || n >= rs.getNbFields() || rs.getFieldWidth(n) != width) return T{};
    const unsigned char* rec = rs.getCurrentRecord();
    int off = 0;
    if (!rec || !rs.getFieldOffset(off, n)) return T{};
    return static_cast<T>(get(rec + off));
}
} // namespace

std::int32_t DBResultSet::getLong(int n) const {
    return ReadNumber<std::int32_t>(*this, n, 4, [](const void* p) { return le::GetI32(p); });
}

std::int16_t DBResultSet::getShort(int n) const {
    return ReadNumber<std::int16_t>(*this, n, 2, [](const void* p) { return le::GetI16(p); });
}

std::int32_t DBResultSet::getInteger(int n) const { return getFieldWidth(n) == 2 ? getShort(n) : getLong(n); }

double DBResultSet::getDouble(int n) const {
    return ReadNumber<double>(*this, n, 8, [](const void* p) { return le::GetF64(p); });
}

std::string DBResultSet::getText(int n) const {
    if (n < 0 || n >= getNbFields()) return {};
    const unsigned char* rec = getCurrentRecord();
    if (!rec) return {};
    const char* p = reinterpret_cast<const char*>(rec + offsets_[static_cast<std::size_t>(n)]);
    return std::string(p, ::strnlen(p, static_cast<std::size_t>(fieldWidthAt(n))));
}

bool DBResultSet::setLong(int n, std::int32_t v) {
    if (getFieldWidth(n) != 4) return false;
    unsigned char b[4];
    le::PutI32(b, v);
    return setField(b, n);
}

bool DBResultSet::setShort(int n, std::int16_t v) {
    if (getFieldWidth(n) != 2) return false;
    unsigned char b[2];
    le::PutI16(b, v);
    return setField(b, n);
}

bool DBResultSet::setDouble(int n, double v) {
    if (getFieldWidth(n) != 8) return false;
    unsigned char b[8];
    le::PutF64(b, v);
    return setField(b, n);
}

bool DBResultSet::setText(int n, std::string_view v) {
    const int w = getFieldWidth(n);
    if (w < 0) return false;
    unsigned char* rec = getCurrentRecord();
    if (!rec) return false;
    unsigned char* p = rec + offsets_[static_cast<std::size_t>(n)];
    const std::size_t len = v.size() < static_cast<std::size_t>(w) ? v.size() : static_cast<std::size_t>(w);
    std::memcpy(p, v.data(), len);
    std::memset(p + len, 0, static_cast<std::size_t>(w) - len);
    return true;
}

void DBResultSet::emptyKeepingRoom() {
    list_.clear();
    listCursor_ = 0;
    count_ = 0;
    offset_ = 0;
}

void DBResultSet::clearRecords() {
    emptyKeepingRoom();
    buffer_.reset();
    contiguous_ = false;
    capacity_ = 0;
}

} // namespace quarn
