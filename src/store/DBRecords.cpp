// Records of DBInterface: inserts, selects, reads by offset and in-place updates.
#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "store/DBFile.h"
#include "store/DBInterface.h"
#include "store/PackedRecords.h"
#include "store/StoreWriteClock.h"

namespace quarn {

using namespace storefmt;

namespace {

// Appends record data (after its flag byte) to a set whose record size may differ from the
// table's: a longer set gets zeros after the table's bytes.
void AppendData(DBResultSet& out, const unsigned char* data, int tableSize, std::vector<unsigned char>& tmp) {
    const int want = out.getRecordSize();
    if (want <= tableSize) {
        out.appendValues(data);
        return;
    }
    tmp.assign(static_cast<std::size_t>(want), 0);
    std::memcpy(tmp.data(), data, static_cast<std::size_t>(tableSize));
    out.appendValues(tmp.data());
}

} // namespace

int DBInterface::insertRecord(const StorePath& path, std::string_view table, const void* record, int length) {
    const StoreWriteTimer timer;
    DBFile* f = selectFile(path);
    if (!f) {
        std::fputs("database not opened!\n", stderr);
        throw StoreError("insertRecord failed: the store file is not open");
    }
    TableDef* t = f->find(table);
    if (!t || !record) return -1;
    const auto* bytes = static_cast<const unsigned char*>(record);
    if (length == t->recordLength) {
        return f->appendRecords(
                   *t, 1, [&](std::size_t) { return bytes; }, true)
                   ? 0
                   : -1;
    }
    // A caller's length that differs from the table's: the table's length is what the pages
    // hold, so the record is cut or padded to it.
    std::vector<unsigned char> rec(static_cast<std::size_t>(t->recordLength), 0);
    std::memcpy(rec.data(), bytes, static_cast<std::size_t>(std::max(0, std::min(length, t->recordLength))));
    const unsigned char* p = rec.data();
    return f->appendRecords(
               *t, 1, [&](std::size_t) { return p; }, true)
               ? 0
               : -1;
}

namespace {

// Appends count records of recordSize bytes, record(i) giving record i (called in order), each
// copied straight into its page: a shorter record is padded with zeros, a longer one cut.
template <typename Record>
int InsertWith(DBFile* f, std::string_view table, std::size_t count, int recordSize, const Record& record) {
    if (!f) throw StoreError("insertRecords failed: no store file is current");
    TableDef* t = f->find(table);
    if (!t) return -1;
    const std::size_t n = static_cast<std::size_t>(std::max(0, std::min(recordSize, t->recordSize())));
    const auto L = static_cast<std::size_t>(t->recordLength);
    return f->appendRecordRuns(
               *t, count,
               [&](std::size_t first, std::size_t k, unsigned char* dst) {
                   for (std::size_t r = 0; r < k; ++r, dst += L)
                       std::memcpy(dst + 1, record(first + r), n);
               },
               1, n + 1 == L)
               ? 0
               : -1;
}

} // namespace

int DBInterface::insertRecords(std::string_view table, const std::vector<const unsigned char*>& records,
                               int recordSize, int count) {
    const StoreWriteTimer timer;
    const std::size_t n =
        count < 0 ? records.size() : std::min(records.size(), static_cast<std::size_t>(count));
    return InsertWith(current_, table, n, recordSize, [&](std::size_t i) { return records[i]; });
}

int DBInterface::insertRecords(const StorePath& path, std::string_view table,
                               const std::vector<const unsigned char*>& records, int recordSize, int count) {
    const StoreWriteTimer timer;
    if (!path.empty() && !selectFile(path)) {
        std::fputs("database not opened!\n", stderr);
        throw StoreError("insertRecords failed: the store file is not open");
    }
    return insertRecords(table, records, recordSize, count);
}

int DBInterface::insertRecords(const StorePath& path, std::string_view table, const DBResultSet& records,
                               int count) {
    const StoreWriteTimer timer;
    if (!path.empty() && !selectFile(path)) {
        std::fputs("database not opened!\n", stderr);
        throw StoreError("insertRecords failed: the store file is not open");
    }
    const std::size_t n =
        count < 0 ? records.getCount() : std::min(records.getCount(), static_cast<std::size_t>(count));
    return InsertWith(current_, table, n, records.getRecordSize(),
                      [&](std::size_t i) { return records.getRecord(i); });
}

int DBInterface::insertRecords(const StorePath& path, std::string_view table, const PackedRecords& records) {
    // Each record is unpacked straight into its page (or beside it when the sizes differ).
    return insertRecordRuns(
        path, table, records.Size(), records.RecordSize(),
        [&](std::size_t first, std::size_t k, unsigned char* dst, std::size_t stride) {
            for (std::size_t r = 0; r < k; ++r, dst += stride)
                records.Unpack(first + r, dst);
        },
        true);
}

int DBInterface::insertRecords(const StorePath& path, std::string_view table, std::size_t count,
                               int recordSize,
                               const std::function<const unsigned char*(std::size_t)>& record) {
    const StoreWriteTimer timer;
    if (!path.empty() && !selectFile(path)) {
        std::fputs("database not opened!\n", stderr);
        throw StoreError("insertRecords failed: the store file is not open");
    }
    return InsertWith(current_, table, count, recordSize, record);
}

int DBInterface::insertRecordRuns(const StorePath& path, std::string_view table, std::size_t count,
                                  int recordSize, const RecordRunFill& fill, bool fillsWhole) {
    const StoreWriteTimer timer;
    if (!path.empty() && !selectFile(path)) {
        std::fputs("database not opened!\n", stderr);
        throw StoreError("insertRecords failed: the store file is not open");
    }
    if (!current_) throw StoreError("insertRecords failed: no store file is current");
    TableDef* t = current_->find(table);
    if (!t) return -1;
    const auto L = static_cast<std::size_t>(t->recordLength);
    if (recordSize == t->recordSize()) {
        return current_->appendRecordRuns(
                   *t, count,
                   [&](std::size_t first, std::size_t k, unsigned char* dst) { fill(first, k, dst + 1, L); },
                   1, fillsWhole)
                   ? 0
                   : -1;
    }
    // Records of another size are made beside the pages and cut or padded there.
    const std::size_t rs = static_cast<std::size_t>(std::max(0, recordSize));
    const std::size_t n = std::min(rs, L - 1);
    std::vector<unsigned char> run;
    return current_->appendRecordRuns(
               *t, count,
               [&](std::size_t first, std::size_t k, unsigned char* dst) {
                   run.assign(k * rs, 0);
                   fill(first, k, run.data(), rs);
                   for (std::size_t r = 0; r < k; ++r, dst += L)
                       std::memcpy(dst + 1, run.data() + r * rs, n);
               },
               1, n + 1 == L)
               ? 0
               : -1;
}

int DBInterface::insertRecordBlock(const StorePath& path, std::string_view table, const unsigned char* data,
                                   std::size_t count, int recordSize) {
    const StoreWriteTimer timer;
    if (!path.empty() && !selectFile(path)) {
        std::fputs("database not opened!\n", stderr);
        throw StoreError("insertRecords failed: the store file is not open");
    }
    const std::size_t rs = static_cast<std::size_t>(std::max(0, recordSize));
    return InsertWith(current_, table, count, recordSize, [&](std::size_t i) { return data + i * rs; });
}

std::int32_t DBInterface::takeFreeChunk() { return current_ ? current_->takeFreeChunk() : 0; }

int DBInterface::select(const StorePath& path, std::string_view table, int recordSize, DBResultSet& out,
                        bool contiguous) {
    DBFile& f = requireFile(path, "select", table);
    TableDef* t = f.find(table);
    if (!t) return -1;
    const std::int32_t n = t->head.recordCount;
    if ((contiguous || (n > 100000 && n < 5000000)) && out.getCount() == 0 && out.getRecordSize() > 0)
        out.setContiguous(f.plausibleRecordCount(*t));
    if (t->head.firstDataPage == 0) return -1;
    const int L = t->recordLength;
    const int rs = t->recordSize();
    std::vector<unsigned char> tmp;
    const bool sameSize = out.getRecordSize() == rs;
    const bool ok = f.walkPages(*t, [&](PageView& v, bool&) {
        if (!sameSize) {
            for (std::int32_t o = kDataPageFirstRecord; o + L <= v.recordsEnd; o += L) {
                const unsigned char* r = v.bytes + o;
                if (r[0] != kDeletedFlag) AppendData(out, r + 1, rs, tmp);
            }
            return true;
        }
        // Runs of live records go over in one copy each.
        std::int32_t o = kDataPageFirstRecord;
        while (o + L <= v.recordsEnd) {
            while (o + L <= v.recordsEnd && v.bytes[o] == kDeletedFlag)
                o += L;
            const std::int32_t runStart = o;
            while (o + L <= v.recordsEnd && v.bytes[o] != kDeletedFlag)
                o += L;
            out.appendValuesRun(v.bytes + runStart + 1, static_cast<std::size_t>((o - runStart) / L),
                                static_cast<std::size_t>(L));
        }
        return true;
    });
    return ok ? 0 : -1;
}

int DBInterface::forEachRecord(const StorePath& path, std::string_view table,
                               const std::function<void(const unsigned char* record)>& visit) {
    DBFile& f = requireFile(path, "select", table);
    TableDef* t = f.find(table);
    if (!t || t->head.firstDataPage == 0) return -1;
    const int L = t->recordLength;
    const bool ok = f.walkPages(*t, [&](PageView& v, bool&) {
        for (std::int32_t o = kDataPageFirstRecord; o + L <= v.recordsEnd; o += L)
            if (v.bytes[o] != kDeletedFlag) visit(v.bytes + o + 1);
        return true;
    });
    return ok ? 0 : -1;
}

int DBInterface::selectRange(const StorePath& path, std::string_view table, std::size_t first,
                             std::size_t count, DBResultSet& out) {
    DBFile& f = requireFile(path, "select", table);
    TableDef* t = f.find(table);
    if (!t) return -1;
    if (t->head.firstDataPage == 0 || count == 0) return 0;
    const int L = t->recordLength;
    const int rs = t->recordSize();
    std::vector<unsigned char> tmp;
    std::size_t seen = 0;
    const std::size_t end = first + count < first ? static_cast<std::size_t>(-1) : first + count;
    const bool ok = f.walkPages(*t, [&](PageView& v, bool&) {
        for (std::int32_t o = kDataPageFirstRecord; o + L <= v.recordsEnd; o += L) {
            const unsigned char* r = v.bytes + o;
            if (r[0] == kDeletedFlag) continue;
            if (seen >= first) AppendData(out, r + 1, rs, tmp);
            if (++seen >= end) return false;
        }
        return true;
    });
    return ok ? 0 : -1;
}

int DBInterface::selectBlocks(const StorePath& path, std::string_view table, std::size_t blockRecords,
                              DBResultSet& out, const std::function<bool()>& block) {
    DBFile& f = requireFile(path, "select", table);
    TableDef* t = f.find(table);
    if (!t) return -1;
    if (t->head.firstDataPage == 0 || blockRecords == 0) return 0;
    const int L = t->recordLength;
    const int rs = t->recordSize();
    std::vector<unsigned char> tmp;
    bool more = true;
    const bool ok = f.walkPages(*t, [&](PageView& v, bool&) {
        for (std::int32_t o = kDataPageFirstRecord; o + L <= v.recordsEnd; o += L) {
            const unsigned char* r = v.bytes + o;
            if (r[0] == kDeletedFlag) continue;
            AppendData(out, r + 1, rs, tmp);
            if (out.getCount() < blockRecords) continue;
            more = block();
            out.emptyKeepingRoom();
            if (!more) return false;
        }
        return true;
    });
    if (ok && more && out.getCount() > 0) {
        block();
        out.emptyKeepingRoom();
    }
    return ok ? 0 : -1;
}

int DBInterface::getNbRecords(const StorePath& path, std::string_view table) {
    DBFile& f = requireFile(path, "getNbRecords", table);
    TableDef* t = f.find(table);
    return t ? t->head.recordCount : -1;
}

int DBInterface::getLastRecord(const StorePath& path, std::string_view table, DBResultSet& out) {
    DBFile& f = requireFile(path, "getLastRecord", table);
    TableDef* t = f.find(table);
    if (!t) return -1;
    if (t->head.recordCount == 0 || t->head.lastRecord == 0) return 0;
    std::vector<unsigned char> rec(static_cast<std::size_t>(out.getRecordSize()) + 1, 0);
    const std::size_t have = static_cast<std::size_t>(std::min(out.getRecordSize(), t->recordSize())) + 1;
    if (!f.file().readAt(t->head.lastRecord, rec.data(), have)) {
        f.reportDamage("the last record of table " + t->name + " lies outside the file");
        return -1;
    }
    out.append(rec.data());
    return 1;
}

int DBInterface::readRecordAt(std::int32_t dataOffset, DBResultSet& out) {
    if (!current_) return -1;
    std::vector<unsigned char> rec(static_cast<std::size_t>(out.getRecordSize()) + 1);
    if (dataOffset < kHeaderBlockSize + 1 || !current_->file().readAt(dataOffset - 1, rec.data(), rec.size()))
        return -1;
    if (rec[0] == kDeletedFlag) return 0;
    out.append(rec.data());
    return 1;
}

int DBInterface::selectInMap(const StorePath& path, std::string_view table, int recordSize,
                             const DBResultSet& layout, int field, int field2, RecordOffsetMap& map) {
    DBFile& f = requireFile(path, "select in map", table);
    TableDef* t = f.find(table);
    if (!t || t->head.firstDataPage == 0) return -1;
    const int L = t->recordLength;
    const int w1 = layout.getFieldWidth(field);
    const int w2 = field2 >= 0 ? layout.getFieldWidth(field2) : -1;
    if (w1 < 0 || 4 + w1 > t->recordSize() || (w2 > 0 && 4 + w1 + w2 > t->recordSize())) return -1;
    std::string key;
    const bool ok = f.walkPages(*t, [&](PageView& v, bool&) {
        for (std::int32_t o = kDataPageFirstRecord; o + L <= v.recordsEnd; o += L) {
            const unsigned char* r = v.bytes + o;
            if (r[0] == kDeletedFlag) continue;
            const char* a = reinterpret_cast<const char*>(r + 1 + 4);
            key.assign(a, ::strnlen(a, static_cast<std::size_t>(w1)));
            if (w2 > 0) {
                const char* b = a + w1;
                const std::size_t nb = ::strnlen(b, static_cast<std::size_t>(w2));
                if (nb > 0) {
                    key += "+=";
                    key.append(b, nb);
                }
            }
            map.emplace(key, v.offset + o + 1);
        }
        return true;
    });
    return ok ? 0 : -1;
}

int DBInterface::updateRecords(const StorePath& path, std::string_view table, DBResultSet& set) {
    const StoreWriteTimer timer;
    DBFile& f = requireFile(path, "updateRecords", table);
    TableDef* t = f.find(table);
    if (!t || t->head.firstDataPage == 0) return -1;
    const int L = t->recordLength;
    const std::size_t copy = static_cast<std::size_t>(std::min(set.getRecordSize(), t->recordSize()));
    bool more = set.moveFirst();
    bool mismatch = false;
    const bool ok = f.walkPages(*t, [&](PageView& v, bool& dirty) {
        for (std::int32_t o = kDataPageFirstRecord; more && o + L <= v.recordsEnd; o += L) {
            unsigned char* r = v.bytes + o;
            if (r[0] == kDeletedFlag) continue;
            const unsigned char* s = set.getCurrentRecord();
            if (copy < 4 || std::memcmp(s, r + 1, 4) != 0) {
                mismatch = true;
                return false; // the page being worked on is not written
            }
            std::memcpy(r + 1, s, copy);
            dirty = true;
            more = set.moveNext();
        }
        return more;
    });
    if (mismatch) {
        ShowMessage("primary key validation failed for table:" + t->name);
        return -1;
    }
    return ok ? 0 : -1;
}

int DBInterface::updateRecordsWithPrimKey(const StorePath& path, std::string_view table,
                                          const PrimKeyPatches& patches, int byteOffset, int recordLength) {
    const StoreWriteTimer timer;
    DBFile& f = requireFile(path, "updateRecordsWithPrimKey", table);
    TableDef* t = f.find(table);
    if (!t || t->head.firstDataPage == 0) return -1;
    if (patches.empty()) return 0;
    const int L = t->recordLength;
    const int rs = t->recordSize();
    if (byteOffset < 0 || byteOffset > rs || rs < 4) return -1;
    auto it = patches.begin();
    const bool ok = f.walkPages(*t, [&](PageView& v, bool& dirty) {
        for (std::int32_t o = kDataPageFirstRecord; it != patches.end() && o + L <= v.recordsEnd; o += L) {
            unsigned char* r = v.bytes + o;
            if (r[0] == kDeletedFlag) continue;
            const std::uint32_t key = le::GetU32(r + 1);
            while (it != patches.end() && it->first < key)
                ++it;
            if (it != patches.end() && it->first == key) {
                const std::size_t n = std::min(it->second.size(), static_cast<std::size_t>(rs - byteOffset));
                if (n > 0 && std::memcmp(r + 1 + byteOffset, it->second.data(), n) != 0) {
                    std::memcpy(r + 1 + byteOffset, it->second.data(), n);
                    dirty = true;
                }
                ++it;
            }
        }
        return it != patches.end();
    });
    return ok ? 0 : -1;
}

int DBInterface::UpdateRecords(const StorePath& path, std::string_view table,
                               const std::vector<OffsetWrite>& writes, int byteCount, bool withFlag) {
    const StoreWriteTimer timer;
    DBFile& f = requireFile(path, "UpdateRecords", table);
    TableDef* t = f.find(table);
    if (!t || t->head.firstDataPage == 0) return -1;
    if (byteCount <= 0) return 0;
    std::int64_t pos = 0;
    bool warned = false;
    for (const OffsetWrite& w : writes) {
        const std::int64_t at = static_cast<std::int64_t>(w.offset) + (withFlag ? 0 : 1);
        if (!warned && pos != 0 && (at - pos > 1600000000LL || pos - at > 1600000000LL)) {
            warned = true;
            ShowMessage("Potential problem detected due to the database size; please contact the software "
                        "maker or change your project");
        }
        const std::size_t n = std::min(static_cast<std::size_t>(byteCount), w.bytes.size());
        // Offsets come from earlier reads of this file; one outside the data pages would
        // overwrite the header or grow the file.
        if (at < kHeaderBlockSize || !f.file().holds(at, static_cast<std::int64_t>(n))) continue;
        if (!f.file().writeAt(at, w.bytes.data(), n)) {
            f.reportWriteFailure();
            return -1;
        }
        pos = at + static_cast<std::int64_t>(n);
    }
    return 0;
}

} // namespace quarn
