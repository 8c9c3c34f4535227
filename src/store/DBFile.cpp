#include "store/DBFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "store/StoreIndex.h"
#include "store/StoreWriter.h"

namespace quarn {

using namespace storefmt;

namespace {

constexpr int kMaxReadAheadPages = 32;
constexpr int kMaxBatchPages = 64;
static_assert(kMaxBatchPages * kDataPageSize == storewriter::kBufferBytes);

bool ComputeRecordLength(const FieldList& fields, int& length) {
    std::int64_t sum = 1;
    for (const FieldDescriptor& f : fields) {
        const std::int32_t w = f.StoredWidth();
        if (w < 0) return false;
        sum += w;
        if (sum > kMaxRecordLength) return false;
    }
    // A record of its flag byte alone would make every page walk stand still.
    if (sum < 2) return false;
    length = static_cast<int>(sum);
    return true;
}

} // namespace

bool DBFile::open() {
    if (!file_.open(path_, StoreFile::Mode::ReadWrite)) {
        ShowMessage("cannot open database:" + path_.string() +
                    ", please verify that the database is there or that the current user has "
                    "read/write priviledges for that directory ");
        return false;
    }
    unsigned char h[kHeaderBytes];
    if (!file_.readAt(0, h, sizeof h)) {
        reportDamage("it is shorter than its header");
        return false;
    }
    header_ = Header::Read(h);
    if (!header_.VersionSupported()) {
        ShowMessage("Your database format is either corrupted or not supported by the current "
                    "version of this software.");
        return false;
    }
    if (!readDefinitions()) return false;
    if (storewriter::WritesBehind::Here()) file_.writeBehind();
    return true;
}

bool DBFile::readDefinitions() {
    if (header_.tableCount < 1) return true;
    std::int64_t off = header_.firstDefPage;
    std::int64_t prevEnd = kHeaderBlockSize;
    for (;;) {
        // Definition pages are only ever appended, so the chain runs forward: a link back
        // would be a loop.
        if (off < prevEnd || !file_.holds(off, kDefPageSize)) {
            reportDamage("a table definition lies outside the file or loops");
            return false;
        }
        auto t = std::make_unique<TableDef>();
        t->firstDefPage = static_cast<std::int32_t>(off);
        t->pages.resize(kDefPageSize);
        if (!file_.readAt(off, t->pages.data(), kDefPageSize)) {
            reportDamage("a table definition cannot be read");
            return false;
        }
        PageHeader h = PageHeader::Read(t->pages.data());
        t->name = h.name;
        const int nb = h.nbFields;
        if (nb < 0) {
            reportDamage("a table has a negative field count");
            return false;
        }
        std::int64_t pageOff = off;
        int read = 0;
        for (;;) {
            const unsigned char* page = t->pages.data() + (t->pages.size() - kDefPageSize);
            for (int k = 0; k < kFieldsPerDefPage && read < nb; ++k, ++read)
                t->fields.push_back(
                    FieldDescriptor::Read(page + kDescriptorsOffset + k * FieldDescriptor::kDiskSize));
            if (read >= nb) break;
            pageOff += kDefPageSize;
            if (h.link == 0 || !file_.holds(pageOff, kDefPageSize)) {
                reportDamage("the fields of table " + t->name + " do not fit its definition pages");
                return false;
            }
            const std::size_t at = t->pages.size();
            t->pages.resize(at + kDefPageSize);
            if (!file_.readAt(pageOff, t->pages.data() + at, kDefPageSize) || t->pages[at] != 0) {
                reportDamage("the fields of table " + t->name + " do not fit its definition pages");
                return false;
            }
            h = PageHeader::Read(t->pages.data() + at);
        }
        t->head = h;
        if (!ComputeRecordLength(t->fields, t->recordLength)) {
            reportDamage("table " + t->name + " has an impossible record length");
            return false;
        }
        const bool active = h.active == 1;
        const std::int32_t link = h.link;
        if (active) {
            const std::string name = t->name;
            tables_.emplace(name, std::move(t)); // a repeated name keeps its first table
        }
        prevEnd = pageOff + kDefPageSize;
        defPages_.emplace_back(off, prevEnd);
        if (link == 0) {
            chainLastDefPage_ = static_cast<std::int32_t>(pageOff);
            break;
        }
        off = link;
    }
    return true;
}

TableDef* DBFile::find(std::string_view table) {
    const std::string_view n = TableNameOnDisk(table);
    if (lastFound_ && lastFound_->name == n) return lastFound_;
    auto it = tables_.find(n);
    lastFound_ = it == tables_.end() ? nullptr : it->second.get();
    return lastFound_;
}

DBFile::~DBFile() {
    file_.close(); // the writer is done with the room once the file's writes are
    giveBackRoom();
}

void DBFile::giveBackRoom() {
    if (!pageBatchPooled_) return;
    storewriter::GiveBackBuffer(std::move(pageBatch_));
    pageBatchPooled_ = false;
    pageBatchRoom_ = 0;
}

bool DBFile::writeHeader() {
    unsigned char h[kHeaderBytes];
    header_.Write(h);
    return file_.writeAt(0, h, sizeof h);
}

bool DBFile::writeTableDefinition(TableDef& t) {
    for (int k = 0; k < t.pageCount(); ++k) {
        unsigned char* page = t.pages.data() + static_cast<std::size_t>(k) * kDefPageSize;
        le::PutI32(page + def::kWritePos, t.head.writePos);
        le::PutI32(page + def::kLastRecord, t.head.lastRecord);
        le::PutI32(page + def::kLastDataPage, t.head.lastDataPage);
        le::PutI32(page + def::kFirstDataPage, t.head.firstDataPage);
        le::PutI32(page + def::kRecordCount, t.head.recordCount);
        SealPage(page);
    }
    return file_.writeAt(t.firstDefPage, t.pages.data(), t.pages.size());
}

bool DBFile::writePageHeader(TableDef& t, int page) {
    const std::size_t at = static_cast<std::size_t>(page) * kDefPageSize;
    return file_.writeAt(t.firstDefPage + static_cast<std::int64_t>(at), t.pages.data() + at,
                         kDefPageHeaderSize);
}

bool DBFile::createTable(std::string_view name, const FieldList& fields) {
    const std::size_t nb = fields.size();
    int length = 1;
    if (nb > 32767 || !ComputeRecordLength(fields, length)) {
        ShowMessage("Cannot create table " + std::string(TableNameOnDisk(name)) +
                    ": its records would be empty or would not fit a page of the store.");
        return false;
    }
    const int nPages = nb == 0 ? 1 : static_cast<int>((nb + kFieldsPerDefPage - 1) / kFieldsPerDefPage);
    const std::int64_t p0 = header_.nextFree;
    if (p0 < kHeaderBlockSize || p0 + static_cast<std::int64_t>(nPages) * kDefPageSize > INT32_MAX) {
        reportDamage("its next free offset is out of range");
        return false;
    }
    // The page that will link to the new table is checked before anything is written: a
    // damaged header must not make the link land in the middle of a data page.
    unsigned char prevHead[kDefPageHeaderSize];
    // The header's pointer to the last definition must be the last page of the chain read at
    // open: any other page would get the new table linked from inside a page.
    if (chainLastDefPage_ != -1 && header_.lastDefPage != chainLastDefPage_) {
        reportDamage("its last table definition is not the end of its definitions");
        return false;
    }
    if (header_.lastDefPage != 0) {
        const std::int64_t last = header_.lastDefPage;
        if (last < kHeaderBlockSize || last + kDefPageSize > p0 ||
            !file_.readAt(last, prevHead, sizeof prevHead) || prevHead[def::kKind] > 1 ||
            prevHead[def::kActive] > 1) {
            reportDamage("its last table definition cannot be found");
            return false;
        }
    }
    auto t = std::make_unique<TableDef>();
    t->name = std::string(TableNameOnDisk(name));
    t->firstDefPage = static_cast<std::int32_t>(p0);
    t->fields = fields;
    t->recordLength = length;
    t->head.name = t->name;
    t->head.nbFields = static_cast<std::int16_t>(nb);
    t->pages.assign(static_cast<std::size_t>(nPages) * kDefPageSize, 0);
    for (int k = 0; k < nPages; ++k) {
        unsigned char* page = t->pages.data() + static_cast<std::size_t>(k) * kDefPageSize;
        PageHeader h = t->head;
        h.kind = k == 0 ? 1 : 0;
        h.link = k + 1 < nPages ? static_cast<std::int32_t>(p0 + (k + 1) * kDefPageSize) : 0;
        h.Write(page);
        for (std::size_t j = 0; j < static_cast<std::size_t>(kFieldsPerDefPage); ++j) {
            const std::size_t f = static_cast<std::size_t>(k) * kFieldsPerDefPage + j;
            if (f >= nb) break;
            fields[f].Write(page + kDescriptorsOffset + j * FieldDescriptor::kDiskSize);
        }
        SealPage(page);
    }
    t->head.kind = 1;
    t->head.link = 0;
    if (!file_.writeAt(p0, t->pages.data(), t->pages.size())) {
        reportWriteFailure();
        return false;
    }

    const Header saved = header_;
    if (header_.lastDefPage != 0) {
        // The table created last (live or dropped) links to the new one.
        le::PutI32(prevHead + def::kLink, static_cast<std::int32_t>(p0));
        if (!file_.writeAt(header_.lastDefPage, prevHead, sizeof prevHead)) {
            reportWriteFailure();
            return false;
        }
        for (auto& [n, other] : tables_) {
            if (other->lastDefPage() == header_.lastDefPage) {
                le::PutI32(other->pages.data() + (other->pages.size() - kDefPageSize) + def::kLink,
                           static_cast<std::int32_t>(p0));
                other->head.link = static_cast<std::int32_t>(p0);
            }
        }
    }
    // A chain whose head was dropped away entirely starts again with the new table.
    if (header_.lastDefPage == 0 || header_.firstDefPage == 0)
        header_.firstDefPage = static_cast<std::int32_t>(p0);
    header_.nextFree = static_cast<std::int32_t>(p0 + static_cast<std::int64_t>(nPages) * kDefPageSize);
    header_.lastDefPage = t->lastDefPage();
    chainLastDefPage_ = header_.lastDefPage;
    header_.tableCount = static_cast<std::int16_t>(header_.tableCount + 1);
    defPages_.emplace_back(p0, p0 + static_cast<std::int64_t>(nPages) * kDefPageSize);
    const std::string key = t->name;
    tables_.emplace(key, std::move(t));
    lastFound_ = nullptr;
    if (!writeHeader()) {
        header_ = saved;
        reportWriteFailure();
        return false;
    }
    return true;
}

bool DBFile::validDataPage(std::int32_t page) const {
    return page >= kHeaderBlockSize && file_.holds(page, kDataPageSize);
}

std::int32_t DBFile::startPageOffset(TableDef& t, bool& reused, bool& ok) {
    ok = true;
    const std::int32_t freed = takeFreeChunk();
    if (freed != 0) {
        reused = true;
        return freed;
    }
    reused = false;
    const std::int64_t p = header_.nextFree;
    if (p < kHeaderBlockSize || p + kDataPageSize > INT32_MAX) {
        ShowMessage("Potential problem detected due to the database size; please contact the "
                    "software maker or change your project");
        ok = false;
        return 0;
    }
    header_.nextFree = static_cast<std::int32_t>(p + kDataPageSize);
    if (liveDataPages_) liveDataPages_->insert(static_cast<std::int32_t>(p));
    return static_cast<std::int32_t>(p);
}

bool DBFile::pageInUse(std::int32_t page) {
    const std::int64_t begin = page, end = begin + kDataPageSize;
    for (const auto& [a, b] : defPages_)
        if (begin < b && a < end) return true;
    if (!liveDataPages_) {
        liveDataPages_.emplace();
        livePagesKnown_ = true;
        for (const auto& [name, t] : tables_) {
            std::vector<std::int32_t> pages;
            if (!pageChain(*t, pages)) {
                livePagesKnown_ = false;
                break;
            }
            liveDataPages_->insert(pages.begin(), pages.end());
        }
    }
    // Without every table's pages known, no freed page can be told safe: new pages are appended.
    if (!livePagesKnown_) return true;
    // A live page overlapping [begin, end) starts less than one page below begin.
    const auto it = liveDataPages_->lower_bound(
        static_cast<std::int32_t>(std::max<std::int64_t>(0, begin - kDataPageSize + 1)));
    return it != liveDataPages_->end() && *it < end;
}

bool DBFile::appendRecords(TableDef& t, std::size_t count,
                           const std::function<const unsigned char*(std::size_t)>& rec, bool withFlag) {
    const auto L = static_cast<std::size_t>(t.recordLength);
    return appendRecordRuns(
        t, count,
        [&](std::size_t first, std::size_t n, unsigned char* dst) {
            for (std::size_t r = 0; r < n; ++r, dst += L) {
                if (withFlag)
                    std::memcpy(dst, rec(first + r), L);
                else if (L > 1)
                    std::memcpy(dst + 1, rec(first + r), L - 1);
            }
        },
        withFlag ? static_cast<std::int32_t>(count) : 1, true);
}

bool DBFile::appendRecordRuns(TableDef& t, std::size_t count, const RecordRunFill& fill,
                              std::int32_t counterStep, bool wholeRecords) {
    const int L = t.recordLength;
    const PageHeader savedHead = t.head;
    const std::int32_t savedCounter = t.insertCounter;
    const Header savedHeader = header_;
    // Leaving early, also by an error thrown on the way (records that cannot be made, memory
    // that cannot be had), leaves the table's values as they were, and gives the writer's room
    // back: a room kept by a file whose insert was left would be missed by every other file.
    struct Restore {
        std::function<void()> undo;
        ~Restore() {
            if (undo) undo();
        }
    } restore{[&] {
        t.head = savedHead;
        t.insertCounter = savedCounter;
        header_ = savedHeader;
        giveBackRoom();
    }};
    auto fail = [&](bool damaged) {
        if (!damaged) reportWriteFailure();
        return false;
    };
    // Records [first, first + n) at dst (zeroed), each with its flag byte set live first.
    auto place = [&](unsigned char* dst, std::size_t first, std::size_t n) {
        for (std::size_t r = 0; r < n; ++r)
            dst[r * static_cast<std::size_t>(L)] = kLiveFlag;
        if (n > 0) fill(first, n, dst);
    };
    // How many records fit from page offset o on, by the page rule.
    auto fitting = [&](std::int64_t o) -> std::size_t {
        return o + L <= kDataPageRecordLimit ? static_cast<std::size_t>((kDataPageRecordLimit - o) / L) : 0;
    };

    std::size_t i = 0;
    if (t.head.firstDataPage != 0) {
        const std::int64_t o = static_cast<std::int64_t>(t.head.writePos) - t.head.lastDataPage;
        if (t.head.writePos == 0 || t.head.lastDataPage == 0 || o < kDataPageFirstRecord ||
            o > kDataPageSize || !validDataPage(t.head.lastDataPage)) {
            reportDamage("the write position of table " + t.name + " is out of range");
            return fail(true);
        }
        const std::size_t k = std::min(count, fitting(o));
        if (k > 0) {
            std::vector<unsigned char> chunk(k * static_cast<std::size_t>(L));
            place(chunk.data(), 0, k);
            if (!file_.writeAt(t.head.writePos, chunk.data(), chunk.size())) return fail(false);
            t.head.lastRecord =
                t.head.writePos + static_cast<std::int32_t>((k - 1) * static_cast<std::size_t>(L));
            t.head.writePos += static_cast<std::int32_t>(k * static_cast<std::size_t>(L));
            t.head.recordCount += static_cast<std::int32_t>(k);
            i = k;
        }
    }

    // New pages are made side by side and written in one go; each page's bytes are cleared
    // only where no record goes, unless the records are made over zeros.
    std::size_t batchPages = 0;
    std::int32_t batchStart = 0;
    auto flush = [&]() {
        if (batchPages == 0) return true;
        bool okw;
        if (pageBatchPooled_) {
            // The writer takes the pages as they are; the next ones go in a room of its own.
            okw = file_.writeOwned(batchStart, std::move(pageBatch_), batchPages * kDataPageSize);
            pageBatchPooled_ = false;
            pageBatchRoom_ = 0;
        } else {
            okw = file_.writeAt(batchStart, pageBatch_.get(), batchPages * kDataPageSize);
        }
        batchPages = 0;
        return okw;
    };
    auto inBatch = [&](std::int32_t p) {
        return batchPages > 0 && p >= batchStart &&
               static_cast<std::int64_t>(p) + kDataPageSize <=
                   static_cast<std::int64_t>(batchStart) +
                       static_cast<std::int64_t>(batchPages * kDataPageSize);
    };
    std::vector<unsigned char> single;
    while (i < count || t.head.firstDataPage == 0) {
        bool reused = false, ok = true;
        const std::int32_t p = startPageOffset(t, reused, ok);
        if (!ok) return fail(true);
        const std::size_t k = std::min(count - i, fitting(kDataPageFirstRecord));
        unsigned char* page;
        if (reused) {
            single.assign(kDataPageSize, 0);
            page = single.data();
        } else {
            if (batchPages == 0) {
                // The room is kept for the next inserts: its pages are warm already.
                const std::size_t perPage = std::max<std::size_t>(1, fitting(kDataPageFirstRecord));
                const std::size_t want =
                    std::min<std::size_t>(kMaxBatchPages, (count - i + perPage - 1) / perPage + 1);
                if (file_.writesBehind()) {
                    if (!pageBatchPooled_) pageBatch_ = storewriter::TakeBuffer();
                    pageBatchRoom_ = kMaxBatchPages;
                    pageBatchPooled_ = true;
                } else if (pageBatchRoom_ < want) {
                    pageBatch_.reset(new unsigned char[want * kDataPageSize]);
                    pageBatchRoom_ = want;
                }
            }
            if (batchPages == pageBatchRoom_ && !flush()) return fail(false);
            if (!pageBatch_) { // handed to the writer with the pages before
                pageBatch_ = storewriter::TakeBuffer();
                pageBatchRoom_ = kMaxBatchPages;
                pageBatchPooled_ = true;
            }
            if (batchPages == 0) batchStart = p;
            page = pageBatch_.get() + batchPages++ * kDataPageSize;
            const std::size_t used =
                wholeRecords ? kDataPageFirstRecord + k * static_cast<std::size_t>(L) : kDataPageFirstRecord;
            std::memset(page, 0, kDataPageFirstRecord);
            std::memset(page + used, 0, kDataPageSize - used);
        }
        // The previous last page links to the new one.
        if (t.head.lastDataPage != 0) {
            unsigned char link[4];
            le::PutI32(link, p);
            if (inBatch(t.head.lastDataPage)) {
                std::memcpy(pageBatch_.get() + (t.head.lastDataPage - batchStart), link, 4);
            } else if (!file_.writeAt(t.head.lastDataPage, link, 4)) {
                return fail(false);
            }
        }
        place(page + kDataPageFirstRecord, i, k);
        if (t.head.firstDataPage == 0) t.head.firstDataPage = p;
        t.head.lastDataPage = p;
        if (k > 0)
            t.head.lastRecord =
                p + kDataPageFirstRecord + static_cast<std::int32_t>((k - 1) * static_cast<std::size_t>(L));
        t.head.writePos =
            p + kDataPageFirstRecord + static_cast<std::int32_t>(k * static_cast<std::size_t>(L));
        t.head.recordCount += static_cast<std::int32_t>(k);
        i += k;
        if (reused) {
            if (!file_.writeAt(p, page, kDataPageSize)) return fail(false);
        } else if (batchPages >= static_cast<std::size_t>(kMaxBatchPages)) {
            if (!flush()) return fail(false);
        }
    }
    if (!flush()) return fail(false);
    giveBackRoom(); // the writer's rooms serve whichever file writes next
    t.insertCounter += counterStep;
    if (!writeTableDefinition(t) || !writeHeader()) return fail(false);
    restore.undo = nullptr;
    return true;
}

bool DBFile::readPageAt(std::int32_t page, unsigned char* buf) {
    return validDataPage(page) && file_.readAt(page, buf, kDataPageSize);
}

bool DBFile::walkPages(const TableDef& t, const std::function<bool(PageView&, bool& dirty)>& visit) {
    if (t.head.firstDataPage == 0) return true;
    const std::int64_t maxPages = file_.size() / kDataPageSize + 1;
    // Read into as it stands: the pages read overwrite it, so it is never cleared or copied.
    std::unique_ptr<unsigned char[]> blk;
    std::size_t blkCapacity = 0, blkSize = 0;
    std::int64_t blkStart = -1;
    int ahead = 1;
    std::int32_t p = t.head.firstDataPage;
    for (std::int64_t steps = 0;; ++steps) {
        if (steps > maxPages || !validDataPage(p)) {
            reportDamage("the data pages of table " + t.name + " loop or lie outside the file");
            return false;
        }
        if (blkStart < 0 || p < blkStart ||
            static_cast<std::int64_t>(p) + kDataPageSize > blkStart + static_cast<std::int64_t>(blkSize)) {
            std::int64_t n = std::min<std::int64_t>(ahead, (file_.size() - p) / kDataPageSize);
            if (n < 1) n = 1;
            blkSize = static_cast<std::size_t>(n) * kDataPageSize;
            if (blkSize > blkCapacity) {
                blk = std::make_unique_for_overwrite<unsigned char[]>(blkSize);
                blkCapacity = blkSize;
            }
            if (!file_.readAt(p, blk.get(), blkSize)) {
                reportDamage("a data page of table " + t.name + " cannot be read");
                return false;
            }
            blkStart = p;
        }
        unsigned char* bytes = blk.get() + (p - blkStart);
        const bool last = p == t.head.lastDataPage;
        const std::int32_t link = le::GetI32(bytes);
        PageView v;
        v.offset = p;
        v.bytes = bytes;
        if (last) {
            const std::int64_t end = static_cast<std::int64_t>(t.head.writePos) - p;
            if (end < kDataPageFirstRecord || end > kDataPageSize) {
                reportDamage("the write position of table " + t.name + " is out of range");
                return false;
            }
            v.recordsEnd = static_cast<std::int32_t>(end);
        } else {
            if (link == 0) {
                reportDamage("the data pages of table " + t.name + " end before its last page");
                return false;
            }
            v.recordsEnd = kDataPageRecordLimit;
        }
        bool dirty = false;
        const bool cont = visit(v, dirty);
        if (dirty && !file_.writeAt(p, bytes, kDataPageSize)) {
            reportWriteFailure();
            return false;
        }
        if (!cont || last) return true;
        ahead = link == static_cast<std::int64_t>(p) + kDataPageSize ? std::min(ahead * 2, kMaxReadAheadPages)
                                                                     : 1;
        p = link;
    }
}

bool DBFile::pageChain(const TableDef& t, std::vector<std::int32_t>& pages) {
    if (t.head.firstDataPage == 0) return true;
    const std::size_t maxPages = static_cast<std::size_t>(file_.size() / kDataPageSize + 1);
    std::int32_t p = t.head.firstDataPage;
    for (;;) {
        if (pages.size() > maxPages || !validDataPage(p)) {
            reportDamage("the data pages of table " + t.name + " loop or lie outside the file");
            return false;
        }
        pages.push_back(p);
        if (p == t.head.lastDataPage) return true;
        unsigned char link[4];
        if (!file_.readAt(p, link, 4)) return false;
        p = le::GetI32(link);
        if (p == 0) {
            reportDamage("the data pages of table " + t.name + " end before its last page");
            return false;
        }
    }
}

std::size_t DBFile::plausibleRecordCount(const TableDef& t) const {
    if (t.head.recordCount <= 0 || t.recordLength <= 0) return 0;
    const std::int64_t most = file_.size() / t.recordLength;
    return static_cast<std::size_t>(std::min<std::int64_t>(t.head.recordCount, most));
}

std::int32_t DBFile::takeFreeChunk() {
    TableDef* fc = find(kFreeChunksName);
    if (!fc || fc->head.firstDataPage == 0 || fc->recordLength != 5) return 0;
    if (freeExhaustedAt_ == fc->head.recordCount) return 0;
    std::int32_t p = freeCursorPage_ != 0 ? freeCursorPage_ : fc->head.firstDataPage;
    std::int32_t o = freeCursorPage_ != 0 ? freeCursorOff_ : kDataPageFirstRecord;
    std::vector<unsigned char> page(kDataPageSize);
    const std::int64_t maxPages = file_.size() / kDataPageSize + 1;
    for (std::int64_t steps = 0; steps <= maxPages; ++steps) {
        if (!readPageAt(p, page.data())) break;
        const bool last = p == fc->head.lastDataPage;
        const std::int64_t end =
            last ? static_cast<std::int64_t>(fc->head.writePos) - p : kDataPageRecordLimit;
        for (; o + 5 <= end; o += 5) {
            if (page[static_cast<std::size_t>(o)] == kDeletedFlag) continue;
            const unsigned char mark = kDeletedFlag;
            if (!file_.writeAt(static_cast<std::int64_t>(p) + o, &mark, 1)) {
                reportWriteFailure();
                return 0;
            }
            const std::int32_t freed = le::GetI32(page.data() + o + 1);
            freeCursorPage_ = p;
            freeCursorOff_ = o + 5;
            // A record naming no usable page is used up without being handed out; a freed page
            // always lies below the next free offset.
            if (validDataPage(freed) &&
                static_cast<std::int64_t>(freed) + kDataPageSize <= header_.nextFree && !pageInUse(freed)) {
                liveDataPages_->insert(freed);
                return freed;
            }
        }
        freeCursorPage_ = p;
        freeCursorOff_ = o;
        if (last) break;
        const std::int32_t next = le::GetI32(page.data());
        if (next == 0) break;
        p = next;
        o = kDataPageFirstRecord;
    }
    freeExhaustedAt_ = fc->head.recordCount;
    return 0;
}

std::shared_ptr<const IndexFile> DBFile::cachedIndex(const std::filesystem::path& p) {
    auto it = indexCache_.find(p.string());
    return it == indexCache_.end() ? nullptr : it->second;
}

void DBFile::cacheIndex(const std::filesystem::path& p, std::shared_ptr<const IndexFile> f) {
    // Each cached index keeps its file open: a store with many indexed tables must not use up
    // the process's file handles.
    constexpr std::size_t kMaxCached = 32;
    if (indexCache_.size() >= kMaxCached && !indexCache_.count(p.string())) indexCache_.clear();
    indexCache_[p.string()] = std::move(f);
}

void DBFile::removeIndexFile(const std::filesystem::path& p) {
    forgetIndex(p);
    file_.afterWrites(
        [p] {
            std::error_code ec;
            std::filesystem::remove(p, ec);
        },
        true);
}

void DBFile::forgetIndex(const std::filesystem::path& p) { indexCache_.erase(p.string()); }

void DBFile::reportDamage(const std::string& what) {
    if (damageReported_) return;
    damageReported_ = true;
    ShowMessage("The store file " + path_.string() + " is damaged: " + what + ".");
}

bool DBFile::settleWrites() {
    if (file_.settle()) return true;
    if (!behindFailureShown_) reportWriteFailure();
    return false;
}

void DBFile::reportWriteFailure() {
    // A write the writer could not make fails every later write of the file: it is told once.
    if (file_.writeFailedBehind()) {
        if (behindFailureShown_) return;
        behindFailureShown_ = true;
    }
    ShowMessage("Cannot write to the store file " + path_.string() +
                "; the disk may be full or the file read-only.");
}

} // namespace quarn
