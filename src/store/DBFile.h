// One open store file as a DBInterface handle keeps it: the file, its header, the active tables
// with their definition pages, and the index files read so far. Used by DBInterface only.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldDescriptor.h"
#include "store/StoreFile.h"
#include "store/StoreFormat.h"

namespace quarn {

class IndexFile;

struct TableDef {
    std::string name;
    std::int32_t firstDefPage = 0;
    storefmt::PageHeader head;      // table-level values; head.link is the link of the last page
    std::int32_t insertCounter = 0; // in memory only
    FieldList fields;
    std::vector<unsigned char> pages; // the definition pages, as they are on disk
    int recordLength = 1;             // flag byte included

    int pageCount() const { return static_cast<int>(pages.size() / storefmt::kDefPageSize); }
    int recordSize() const { return recordLength - 1; }
    std::int32_t lastDefPage() const { return firstDefPage + (pageCount() - 1) * storefmt::kDefPageSize; }
};

// What a page walk hands to its visitor: the page's bytes and where its records end.
struct PageView {
    std::int32_t offset = 0; // file offset of the page
    unsigned char* bytes = nullptr;
    std::int32_t recordsEnd = 0; // page offset: records lie in [4, recordsEnd)
};

class DBFile {
  public:
    DBFile(std::filesystem::path path) : path_(std::move(path)) {}
    DBFile(const DBFile&) = delete;
    DBFile& operator=(const DBFile&) = delete;
    ~DBFile();

    // Opens and reads the definitions; false with a message shown on failure.
    bool open();

    const std::filesystem::path& path() const { return path_; }
    StoreFile& file() { return file_; }
    storefmt::Header& header() { return header_; }

    TableDef* find(std::string_view table);
    void forgetFound() { lastFound_ = nullptr; }
    std::map<std::string, std::unique_ptr<TableDef>, std::less<>>& tables() { return tables_; }

    bool writeHeader();
    // Writes every definition page of the table with its current table-level values.
    bool writeTableDefinition(TableDef& t);
    // Rewrites the 84-byte header of one definition page after changing its bytes in memory.
    bool writePageHeader(TableDef& t, int page);
    // Creates a table (the name is free; checked by the caller). False when a write failed.
    bool createTable(std::string_view name, const FieldList& fields);

    // Appends count records; rec(i) gives record i: with its own flag byte when withFlag,
    // else the values only (flag " " is added). False when a write failed or the table's pages
    // are damaged (reported); the table's values then stay as they were.
    bool appendRecords(TableDef& t, std::size_t count,
                       const std::function<const unsigned char*(std::size_t)>& rec, bool withFlag);
    // Fills records first .. first + n - 1 laid out from dst on, recordLength bytes apart, each
    // from its flag byte (set live already; the bytes after it are zero unless wholeRecords).
    using RecordRunFill = std::function<void(std::size_t first, std::size_t n, unsigned char* dst)>;
    // appendRecords with the records made a page's run at a time, in place; the insert counter
    // grows by counterStep. wholeRecords: fill writes every byte of each record.
    bool appendRecordRuns(TableDef& t, std::size_t count, const RecordRunFill& fill, std::int32_t counterStep,
                          bool wholeRecords = false);

    // Walks the table's data pages in link order. visit returns false to stop; when it sets
    // *dirty the page is written back. False when a page is damaged or unreadable (reported) or
    // a write failed.
    bool walkPages(const TableDef& t, const std::function<bool(PageView&, bool& dirty)>& visit);
    // The offsets of the table's data pages in link order; false when damaged (reported).
    bool pageChain(const TableDef& t, std::vector<std::int32_t>& pages);

    // The table's record count as far as the file could hold it: a damaged count must not
    // size a buffer.
    std::size_t plausibleRecordCount(const TableDef& t) const;

    std::int32_t takeFreeChunk();
    void noteFreeChunksChanged() {
        freeExhaustedAt_ = -1;
        liveDataPages_.reset();
    }
    void resetFreeChunkCursor() {
        freeCursorPage_ = 0;
        freeCursorOff_ = 0;
        freeExhaustedAt_ = -1;
        liveDataPages_.reset();
    }

    // Index files read through this file, by path.
    std::shared_ptr<const IndexFile> cachedIndex(const std::filesystem::path& p);
    void cacheIndex(const std::filesystem::path& p, std::shared_ptr<const IndexFile> f);
    void forgetIndex(const std::filesystem::path& p);
    // Deletes an index file of this file, after the index writes handed to the writer.
    void removeIndexFile(const std::filesystem::path& p);

    // Shows "The store file <path> is damaged: <what>" once per file.
    void reportDamage(const std::string& what);
    void reportWriteFailure();
    // Waits for the writes handed to the writer; false when one failed (reported once).
    bool settleWrites();

  private:
    bool readDefinitions();
    // Gives the writer's room of new pages back, when the file holds one.
    void giveBackRoom();
    bool readPageAt(std::int32_t page, unsigned char* buf);
    bool validDataPage(std::int32_t page) const;
    // A freed page that a damaged FREE_CHUNKS names may still be in use: a definition page (of
    // any table of the chain, dropped ones included) or a data page of a table.
    bool pageInUse(std::int32_t page);
    std::int32_t startPageOffset(TableDef& t, bool& reused, bool& ok);

    std::filesystem::path path_;
    StoreFile file_;
    storefmt::Header header_;
    std::map<std::string, std::unique_ptr<TableDef>, std::less<>> tables_;
    TableDef* lastFound_ = nullptr;
    std::map<std::string, std::shared_ptr<const IndexFile>> indexCache_;

    std::int32_t freeCursorPage_ = 0;
    std::int32_t freeCursorOff_ = 0;
    std::int64_t freeExhaustedAt_ = -1; // FREE_CHUNKS record count when last found empty
    std::vector<std::pair<std::int64_t, std::int64_t>> defPages_; // [begin, end) of every definition
    std::optional<std::set<std::int32_t>> liveDataPages_;         // built when a free page is first taken
    bool livePagesKnown_ = false;                                 // every table's chain could be walked
    std::int32_t chainLastDefPage_ = -1;      // the last definition page of the chain; -1: no chain read
    std::atomic<bool> damageReported_{false}; // also set by work the writer does for the file
    // The new data pages of an insert, made side by side before they are written.
    std::unique_ptr<unsigned char[]> pageBatch_;
    std::size_t pageBatchRoom_ = 0; // pages
    bool pageBatchPooled_ = false;  // the room is one of the writer's buffers
    bool behindFailureShown_ = false;
};

} // namespace quarn
