// Indexes of DBInterface: building, testing, deleting and reading the sorted index file of a
// table. Index files are loaded once and kept by the store file until they change.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "store/DBFile.h"
#include "store/DBInterface.h"
#include "store/StoreIndex.h"
#include "store/StoreWriteClock.h"

namespace quarn {

using namespace storefmt;

namespace {

void ShowCannotCreate(const StorePath& p) {
    ShowMessage(
        "Major error: Cannot create file:" + p.string() +
        ". This can be caused by a problem on your hard drive. You can try to reboot your computer or "
        "check if your HD contains bad clusters.");
}

// The key width of an index on a field; 0 when the field cannot be indexed.
int KeyWidthOf(const FieldDescriptor& d, IndexKeyKind& kind) {
    if (!IndexKeyKindOf(d.type, kind)) return 0;
    const std::int32_t w = kind == IndexKeyKind::Text ? d.width : kind == IndexKeyKind::Double ? 8 : 4;
    return w > 0 && w <= 32767 ? static_cast<int>(w) : 0;
}

// Appends record data to a set whose record size may differ from the table's.
void AppendRecordData(DBResultSet& out, const unsigned char* data, int tableSize,
                      std::vector<unsigned char>& tmp) {
    if (out.getRecordSize() <= tableSize) {
        out.appendValues(data);
        return;
    }
    tmp.assign(static_cast<std::size_t>(out.getRecordSize()), 0);
    std::memcpy(tmp.data(), data, static_cast<std::size_t>(tableSize));
    out.appendValues(tmp.data());
}

// Text keys sort eight bytes at a time, each as one number, with the page position last: the
// order of a stable sort of the texts, without comparing bytes one key pair at a time.
struct TextKeyChunk {
    std::uint64_t bytes = 0; // the key's eight bytes at the current offset, the first the highest
    std::uint32_t at = 0;    // the record's page position
};

void SortTextKeys(TextKeyChunk* first, TextKeyChunk* last, const unsigned char* keys, std::size_t width) {
    struct Stretch {
        TextKeyChunk *begin, *end;
        std::size_t offset;
    };
    std::vector<Stretch> pending{{first, last, 0}};
    while (!pending.empty()) {
        const Stretch s = pending.back();
        pending.pop_back();
        const std::size_t n = std::min<std::size_t>(8, width - s.offset);
        for (TextKeyChunk* c = s.begin; c != s.end; ++c) {
            const unsigned char* k = keys + c->at * width + s.offset;
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < 8; ++i)
                v = v << 8 | (i < n ? k[i] : 0);
            c->bytes = v;
        }
        std::sort(s.begin, s.end, [](const TextKeyChunk& a, const TextKeyChunk& b) {
            return a.bytes != b.bytes ? a.bytes < b.bytes : a.at < b.at;
        });
        if (s.offset + 8 >= width) continue;
        // Keys equal so far are ordered by their next eight bytes.
        for (TextKeyChunk* i = s.begin; i != s.end;) {
            TextKeyChunk* j = i + 1;
            while (j != s.end && j->bytes == i->bytes)
                ++j;
            if (j - i > 1) pending.push_back({i, j, s.offset + 8});
            i = j;
        }
    }
}

// Sorts values whose low 32 bits rise in list order by their high 32 bits, keeping that order
// among equal ones: the order a sort of the whole values gives, a byte of the key at a time.
void SortByHighWord(std::vector<std::uint64_t>& values) {
    if (std::is_sorted(values.begin(), values.end())) return; // keys numbered as they were appended
    const std::size_t n = values.size();
    if (n < 4096) {
        std::sort(values.begin(), values.end());
        return;
    }
    std::vector<std::uint64_t> moved(n);
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t at[256] = {};
        for (const std::uint64_t v : values)
            ++at[(v >> shift) & 0xff];
        if (at[(values[0] >> shift) & 0xff] == n) continue; // one byte value: the order stays
        std::size_t sum = 0;
        for (std::size_t& a : at) {
            const std::size_t c = a;
            a = sum;
            sum += c;
        }
        for (const std::uint64_t v : values)
            moved[at[(v >> shift) & 0xff]++] = v;
        values.swap(moved);
    }
}

} // namespace

StorePath DBInterface::indexFolderFor(const StorePath& storeFile) {
    // Only the file name's extension gives way: a folder with a dot in its name stays whole.
    StorePath p = storeFile;
    return p.replace_extension(".index");
}

StorePath DBInterface::indexFileFor(const StorePath& storeFile, std::string_view table) {
    const std::string_view name = TableNameOnDisk(table);
    // A name read from a damaged file must not lead outside the index folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return {};
    return indexFolderFor(storeFile) / std::string(name);
}

std::shared_ptr<const IndexFile> DBInterface::loadIndex(DBFile& f, const StorePath& p, bool& missing) {
    missing = false;
    if (auto cached = f.cachedIndex(p); cached && cached->unchanged()) return cached;
    std::shared_ptr<IndexFile> idx = IndexFile::Load(p, missing);
    if (!idx) {
        f.forgetIndex(p);
        return nullptr;
    }
    f.cacheIndex(p, idx);
    return idx;
}

namespace {

// Reads the table's records in page order and writes the index file p of field. 0; -1 when
// the pages are damaged or the file cannot be written (reported).
int WriteIndexFile(DBFile& file, const TableDef& table, int field, IndexKeyKind kind, int kw, bool duplicates,
                   bool cutLastByte, const StorePath& p) {
    DBFile* f = &file;
    const TableDef* t = &table;
    int keyPos = 0;
    for (int k = 0; k < field; ++k)
        keyPos += t->fields[static_cast<std::size_t>(k)].StoredWidth();
    const int L = t->recordLength;
    const std::size_t w = static_cast<std::size_t>(kw);
    try {
        const std::size_t expected = f->plausibleRecordCount(*t);
        // Record flag offsets in page order. Numbers go with their page position in one value,
        // the key above: sorting the values gives the index order. Other keys are kept as
        // stored in the slots.
        std::vector<std::int32_t> offsets;
        std::vector<std::uint64_t> packed;
        std::vector<unsigned char> keys;
        offsets.reserve(expected);
        if (kind == IndexKeyKind::Unsigned32)
            packed.reserve(expected);
        else
            keys.reserve(expected * w);
        const std::uint32_t keyMask = cutLastByte ? 0x00ffffffu : 0xffffffffu;
        const bool ok = f->walkPages(*t, [&](PageView& v, bool&) {
            for (std::int32_t o = kDataPageFirstRecord; o + L <= v.recordsEnd; o += L) {
                const unsigned char* r = v.bytes + o;
                if (r[0] == kDeletedFlag) continue;
                const unsigned char* src = r + 1 + keyPos;
                if (kind == IndexKeyKind::Unsigned32) {
                    packed.push_back(static_cast<std::uint64_t>(le::GetU32(src) & keyMask) << 32 |
                                     offsets.size());
                } else {
                    const std::size_t at = keys.size();
                    keys.resize(at + w, 0);
                    if (kind == IndexKeyKind::Text) {
                        const void* nul = std::memchr(src, 0, w);
                        const std::size_t len =
                            nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - src) : w;
                        std::memcpy(keys.data() + at, src, len);
                    } else {
                        std::memcpy(keys.data() + at, src, w);
                    }
                    if (cutLastByte) keys[at + w - 1] = 0;
                }
                offsets.push_back(v.offset + o);
            }
            return true;
        });
        if (!ok) return -1;

        const std::size_t n = offsets.size();
        const std::size_t slotSize = w + 4;
        const std::unique_ptr<unsigned char[]> slots(new unsigned char[n * slotSize]);
        unsigned char* s = slots.get();
        if (kind == IndexKeyKind::Unsigned32) {
            SortByHighWord(packed);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t e = packed[i];
                // One record per key: the first in page order.
                if (!duplicates && i > 0 && (e >> 32) == (packed[i - 1] >> 32)) continue;
                le::PutU32(s, static_cast<std::uint32_t>(e >> 32));
                le::PutI32(s + 4, offsets[static_cast<std::uint32_t>(e)]);
                s += slotSize;
            }
        } else {
            std::vector<std::uint32_t> order;
            // Keys that come in order (numbered as they were appended) keep it: no sort.
            bool inOrder = true;
            for (std::size_t i = 1; inOrder && i < n; ++i)
                inOrder = CompareIndexKeys(kind, keys.data() + (i - 1) * w, keys.data() + i * w, kw) <= 0;
            if (inOrder) {
                order.resize(n);
                std::iota(order.begin(), order.end(), 0u);
            } else if (kind == IndexKeyKind::Text) {
                std::vector<TextKeyChunk> chunks(n);
                for (std::size_t i = 0; i < n; ++i)
                    chunks[i].at = static_cast<std::uint32_t>(i);
                SortTextKeys(chunks.data(), chunks.data() + n, keys.data(), w);
                order.resize(n);
                for (std::size_t i = 0; i < n; ++i)
                    order[i] = chunks[i].at;
            } else {
                order.resize(n);
                std::iota(order.begin(), order.end(), 0u);
                std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                    return CompareIndexKeys(kind, keys.data() + a * w, keys.data() + b * w, kw) < 0;
                });
            }
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char* k = keys.data() + order[i] * w;
                if (!duplicates && i > 0 &&
                    CompareIndexKeys(kind, k, keys.data() + order[i - 1] * w, kw) == 0)
                    continue; // one record per key: the first in page order
                std::memcpy(s, k, w);
                le::PutI32(s + w, offsets[order[i]]);
                s += slotSize;
            }
        }
        IndexDescriptor d;
        d.field = static_cast<std::int16_t>(field);
        d.type = t->fields[static_cast<std::size_t>(field)].type;
        d.keyWidth = static_cast<std::int16_t>(kw);
        d.duplicates = duplicates;
        d.insertCounter = t->insertCounter;
        const auto used = static_cast<std::int64_t>(static_cast<std::size_t>(s - slots.get()) / slotSize);
        if (!IndexFile::WriteSlots(p, t->name, d, slots.get(), used)) {
            ShowCannotCreate(p);
            return -1;
        }
    } catch (const std::bad_alloc&) {
        ShowMessage("Cannot allocate buffer in function flush_multimap");
        return -1;
    }
    return 0;
}

} // namespace

int DBInterface::createIndex(const StorePath& path, std::string_view table, int field, bool duplicates,
                             bool cutLastByte, const StorePath& indexFile) {
    const StoreWriteTimer timer;
    DBFile* f = selectFile(path);
    if (!f) return 2;
    TableDef* t = f->find(table);
    if (!t) return -1;
    if (field < 0 || field >= static_cast<int>(t->fields.size())) return -1;
    IndexKeyKind kind;
    const int kw = KeyWidthOf(t->fields[static_cast<std::size_t>(field)], kind);
    if (kw == 0) return -1;
    const StorePath p = indexFile.empty() ? indexFileFor(f->path(), t->name) : indexFile;
    if (p.empty()) {
        ShowCannotCreate(indexFolderFor(f->path()) / t->name);
        return -1;
    }
    f->forgetIndex(p);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (!f->file().writesBehind()) {
        const int r = WriteIndexFile(*f, *t, field, kind, kw, duplicates, cutLastByte, p);
        f->forgetIndex(p);
        return r;
    }
    // The writer reads the pages once the writes before are done, as the table is now: later
    // records and later changes to its values are not its business.
    auto shot = std::make_shared<TableDef>(*t);
    shot->pages.clear();
    DBFile* file = f;
    f->file().afterWrites([file, shot, field, kind, kw, duplicates, cutLastByte, p] {
        const MessageCapture said;
        try {
            WriteIndexFile(*file, *shot, field, kind, kw, duplicates, cutLastByte, p);
        } catch (const std::exception&) {
            ShowCannotCreate(p);
        }
        for (const std::string& m : said.Texts())
            file->file().noteLater(m);
    });
    return 0;
}

bool DBInterface::hasIndex(const StorePath& path, std::string_view table, int field) {
    DBFile* f = selectFile(path);
    if (!f) throw StoreError("hasIndex failed: the store file is not open");
    TableDef* t = f->find(table);
    if (!t) return false;
    const StorePath p = indexFileFor(f->path(), t->name);
    if (p.empty()) return false;
    bool missing = false;
    const auto idx = loadIndex(*f, p, missing);
    return idx && idx->namesInUse(field);
}

int DBInterface::deleteIndex(const StorePath& path, std::string_view table) {
    DBFile* f = selectFile(path);
    if (!f) throw StoreError("deleteIndex failed: the store file is not open");
    TableDef* t = f->find(table);
    if (!t) throw StoreError("deleteIndex failed: no table " + std::string(TableNameOnDisk(table)));
    const StorePath p = indexFileFor(f->path(), t->name);
    if (p.empty()) return 0;
    f->removeIndexFile(p);
    return 0;
}

namespace {

// Reads the record at a slot's offset into rec (the table's record length); false when the
// offset does not name a record of the file.
bool ReadIndexedRecord(DBFile& f, const TableDef& t, std::int32_t offset, std::vector<unsigned char>& rec) {
    rec.resize(static_cast<std::size_t>(t.recordLength));
    return offset >= kHeaderBlockSize && f.file().readAt(offset, rec.data(), rec.size());
}

} // namespace

// What every index read needs: the table, its index and the descriptor of the field.
struct DBInterface::IndexReadState {
    TableDef* table = nullptr;
    std::shared_ptr<const IndexFile> index;
    const IndexDescriptor* desc = nullptr;
    IndexKeyKind kind = IndexKeyKind::Unsigned32;
};

int DBInterface::openIndexForRead(DBFile& f, std::string_view table, int field, const StorePath& indexFile,
                                  bool showFailure, IndexReadState& st) {
    st.table = f.find(table);
    if (!st.table) return -1;
    const StorePath p = indexFile.empty() ? indexFileFor(f.path(), st.table->name) : indexFile;
    bool missing = false;
    st.index = p.empty() ? nullptr : loadIndex(f, p, missing);
    if (!st.index) {
        if (showFailure) ShowMessage("Error, cannot open index file " + p.string() + "\n");
        return -1;
    }
    st.desc = st.index->find(field);
    if (!st.desc || st.desc->count <= 0 || !st.desc->usable) return 0;
    if (!IndexKeyKindOf(st.desc->type, st.kind)) return 0;
    return 1;
}

int DBInterface::selectFromIndex(const StorePath& path, std::string_view table, DBResultSet& out,
                                 const void* key, int field, bool backToFirst, std::int32_t* offset,
                                 const StorePath& indexFile) {
    DBFile& f = requireFile(path, "select from index", table);
    IndexReadState st;
    const int r = openIndexForRead(f, table, field, indexFile, true, st);
    if (r <= 0) return r;
    const IndexDescriptor& d = *st.desc;
    const std::vector<unsigned char> k = MakeSearchKey(st.kind, key, d.keyWidth);
    // The first equal key: every record of a key is returned, also without backToFirst.
    (void)backToFirst;
    std::int32_t i = st.index->lowerBound(d, st.kind, k.data());
    int count = 0;
    std::vector<unsigned char> rec, tmp;
    for (; i < d.count; ++i) {
        if (CompareIndexKeys(st.kind, st.index->key(d, i), k.data(), d.keyWidth) != 0) break;
        const std::int32_t at = st.index->recordOffset(d, i);
        if (!ReadIndexedRecord(f, *st.table, at, rec)) continue;
        if (rec[0] != kDeletedFlag) {
            AppendRecordData(out, rec.data() + 1, st.table->recordSize(), tmp);
            ++count;
        }
        if (offset) *offset = at;
    }
    return count;
}

namespace {

// Reads records of one file in rising offsets through a block of the file kept in memory, so
// that neighbouring records cost one read.
class BlockReader {
  public:
    explicit BlockReader(StoreFile& file) : file_(file) {}

    // The n bytes at offset, as StoreFile::readAt reads them.
    bool read(std::int64_t offset, unsigned char* out, std::size_t n) {
        const auto len = static_cast<std::int64_t>(n);
        if (!file_.holds(offset, len)) return false;
        if (offset < start_ || offset >= start_ + static_cast<std::int64_t>(block_.size())) {
            const std::int64_t start = offset - offset % kBlock;
            block_.resize(static_cast<std::size_t>(std::min<std::int64_t>(kBlock, file_.size() - start)));
            if (!file_.readAt(start, block_.data(), block_.size())) {
                block_.clear();
                return file_.readAt(offset, out, n);
            }
            start_ = start;
        }
        // A record across the end of the block is read on its own.
        if (offset + len > start_ + static_cast<std::int64_t>(block_.size()))
            return file_.readAt(offset, out, n);
        std::memcpy(out, block_.data() + (offset - start_), n);
        return true;
    }

  private:
    static constexpr std::int64_t kBlock = 256 * 1024;
    StoreFile& file_;
    std::vector<unsigned char> block_;
    std::int64_t start_ = 0;
};

} // namespace

int DBInterface::selectFromIndexForKeys(const StorePath& path, std::string_view table, DBResultSet& out,
                                        std::span<const std::int32_t> keys, int field,
                                        std::vector<std::int32_t>& counts) {
    counts.assign(keys.size(), 0);
    DBFile& f = requireFile(path, "select from index", table);
    IndexReadState st;
    const int r = openIndexForRead(f, table, field, {}, true, st);
    if (r <= 0) return r;
    const IndexDescriptor& d = *st.desc;
    // The slots of every key, in key order.
    std::vector<std::int32_t> offsets;
    std::vector<std::uint32_t> keyOf;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::vector<unsigned char> key = MakeSearchKey(st.kind, &keys[k], d.keyWidth);
        for (std::int32_t i = st.index->lowerBound(d, st.kind, key.data()); i < d.count; ++i) {
            if (CompareIndexKeys(st.kind, st.index->key(d, i), key.data(), d.keyWidth) != 0) break;
            offsets.push_back(st.index->recordOffset(d, i));
            keyOf.push_back(static_cast<std::uint32_t>(k));
        }
    }
    const std::size_t n = offsets.size();
    std::vector<std::uint32_t> byOffset(n);
    std::iota(byOffset.begin(), byOffset.end(), 0u);
    std::sort(byOffset.begin(), byOffset.end(),
              [&](std::uint32_t a, std::uint32_t b) { return offsets[a] < offsets[b]; });
    const auto length = static_cast<std::size_t>(st.table->recordLength);
    std::vector<unsigned char> records(n * length);
    std::vector<char> live(n, 0);
    BlockReader reader(f.file());
    for (std::uint32_t slot : byOffset) {
        unsigned char* rec = records.data() + slot * length;
        if (offsets[slot] >= kHeaderBlockSize && reader.read(offsets[slot], rec, length))
            live[slot] = rec[0] != kDeletedFlag;
    }
    if (out.getCount() == 0) out.setContiguous(n);
    std::vector<unsigned char> tmp;
    int count = 0;
    for (std::size_t slot = 0; slot < n; ++slot) {
        if (!live[slot]) continue;
        AppendRecordData(out, records.data() + slot * length + 1, st.table->recordSize(), tmp);
        ++counts[keyOf[slot]];
        ++count;
    }
    return count;
}

int DBInterface::selectFromIndexRange(const StorePath& path, std::string_view table, DBResultSet& out,
                                      const void* key, int field, bool backToFirst, std::int32_t* offset,
                                      std::int64_t upperBound, int boundOffset, const StorePath& indexFile) {
    DBFile& f = requireFile(path, "select from index", table);
    IndexReadState st;
    const int r = openIndexForRead(f, table, field, indexFile, true, st);
    if (r <= 0) return r;
    const IndexDescriptor& d = *st.desc;
    const bool bounded = upperBound != -1 && boundOffset != -1;
    if (bounded && (boundOffset < 0 || boundOffset + 4 > st.table->recordSize())) return -1;
    const std::vector<unsigned char> k = MakeSearchKey(st.kind, key, d.keyWidth);
    (void)backToFirst;
    int count = 0;
    std::vector<unsigned char> rec, tmp;
    for (std::int32_t i = st.index->lowerBound(d, st.kind, k.data()); i < d.count; ++i) {
        const std::int32_t at = st.index->recordOffset(d, i);
        if (offset) *offset = at;
        if (!ReadIndexedRecord(f, *st.table, at, rec) || rec[0] == kDeletedFlag) continue;
        if (bounded && static_cast<std::int64_t>(le::GetU32(rec.data() + 1 + boundOffset)) > upperBound)
            break;
        AppendRecordData(out, rec.data() + 1, st.table->recordSize(), tmp);
        ++count;
    }
    return count;
}

int DBInterface::readFromIndex(const StorePath& path, std::string_view table, DBResultSet& out, int maxCount,
                               int field, int direction) {
    DBFile& f = requireFile(path, "read from index", table);
    IndexReadState st;
    const int r = openIndexForRead(f, table, field, {}, false, st);
    if (r <= 0) return r;
    const IndexDescriptor& d = *st.desc;
    int count = 0;
    std::vector<unsigned char> rec, tmp;
    auto take = [&](std::int32_t i) {
        if (!ReadIndexedRecord(f, *st.table, st.index->recordOffset(d, i), rec) || rec[0] == kDeletedFlag)
            return;
        AppendRecordData(out, rec.data() + 1, st.table->recordSize(), tmp);
        ++count;
    };
    if (direction == 1) {
        for (std::int32_t i = 0; i < d.count && (maxCount < 0 || count < maxCount); ++i)
            take(i);
    } else {
        for (std::int32_t i = d.count - 1; i >= 0 && (maxCount < 0 || count < maxCount); --i)
            take(i);
    }
    return count;
}

} // namespace quarn
