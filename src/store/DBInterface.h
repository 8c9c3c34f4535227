// The one entry point to the table store: store files (".db") opened through a handle, their
// tables, records and the sorted index files of the ".index" folder beside each store file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "store/DBResultSet.h"
#include "store/FieldDescriptor.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

// Thrown where the store's contract throws: an operation named a store file that is not open
// through the handle (the message naming the operation has been shown already). Callers treat
// it as the failure of the whole store operation.
class StoreError : public QuarnError {
  public:
    using QuarnError::QuarnError;
};

class DBFile;    // one open store file (store/DBFile.h)
class IndexFile; // one loaded index file (store/StoreIndex.h)
class PackedRecords;

// A path of a store file; an empty path means the handle's current file.
using StorePath = std::filesystem::path;
// The value bytes that DBInterface::updateRecordsWithPrimKey writes, by PRIMARY_KEY.
using PrimKeyPatches = std::map<std::uint32_t, std::vector<unsigned char>>;
// Text -> offset of the record's data (one past its flag byte), filled by selectInMap.
using RecordOffsetMap = std::unordered_map<std::string, std::int32_t>;

// One element of DBInterface::UpdateRecords: bytes written at a file offset.
struct OffsetWrite {
    std::int32_t offset = 0;
    std::vector<unsigned char> bytes;
};

class DBInterface {
  public:
    static constexpr const char* kFreeChunksTable = "FREE_CHUNKS";

    DBInterface();
    DBInterface(const DBInterface&) = delete;
    DBInterface& operator=(const DBInterface&) = delete;
    // Closes the files still open through the handle.
    virtual ~DBInterface();

    // ---- Files ----
    // Creates or truncates the file with an empty store header: 0, or -1 when it cannot be
    // written. The file is not opened.
    int createDatabase(const StorePath& path);
    // 0 opened and current; 1 already open through this handle (made current); -1 no such file;
    // -2 the file exists but cannot be opened or is not a readable store (a message was shown,
    // nothing was changed, nothing is open).
    int openDatabase(const StorePath& path);
    int selectDatabase(const StorePath& path); // 0, or -1 when not open
    // 0, also when it was not open; -1 when a write made behind failed (reported).
    int closeDatabase(const StorePath& path);
    bool isOpen(const StorePath& path) const;
    // From now on the writes of the open file are done by the store's writer thread in the
    // order they are made (store/StoreWriter.h) while the caller goes on: a write then returns
    // 0 once handed over, and a write the writer could not make is reported by the next write,
    // settleWrites or closeDatabase, which then return -1; the file's later writes are not
    // made. Reads wait for the writes made before. 0; -1 when the path is not open.
    int writeBehind(const StorePath& path);
    // Waits for the file's writes handed to the writer: 0; -1 when one failed (reported) or the
    // path is not open.
    int settleWrites(const StorePath& path);
    const StorePath& currentPath() const { return currentPath_; }

    // ---- Tables ---- (names longer than 46 bytes are cut to 46, here and on disk)
    bool hasTable(std::string_view table);
    // 0 the table exists, 1 the path names a file that is not open, 2 no such table.
    int getTableStatus(const StorePath& path, std::string_view table);
    // 0; -1 when the path is not open, the name is already in use (refused before anything is
    // written) or the definition could not be written.
    int createTable(const StorePath& path, std::string_view table, const FieldList& fields);
    // Drops a table of the current file: its data pages go to FREE_CHUNKS and its default
    // index file is deleted. 0; -1 when there is no such table or the write failed.
    int dropTable(std::string_view table);
    // Rebuilds a report table for a changed column list (values follow their column codes). 0;
    // -1 when its records cannot be read (damaged pages, reported: the table is left as it was)
    // or a write failed.
    int restructureTable(const StorePath& path, std::string_view table,
                         const std::vector<FieldReportsDefinition>& oldColumns,
                         const std::vector<FieldReportsDefinition>& newColumns);
    // Appends the active tables of the current file, in name order.
    void getTableNames(std::vector<std::string>& names);
    int getFieldsFromTable(const StorePath& path, std::string_view table, FieldList& fields); // 0 / -1
    // The field's name, owned by the store; nullptr when the table or field does not exist.
    const char* getfieldname(const StorePath& path, std::string_view table, int field);
    int renameColumn(const StorePath& path, std::string_view table, int field, std::string_view newName);
    int swapFieldNames(const StorePath& path, std::string_view table, int fieldA, int fieldB);
    // PRIMARY_KEY, then one field per column whose code is not -1 (report field-type catalogue).
    // Returns the record size without the flag byte.
    static int buildReportLayout(const std::vector<FieldReportsDefinition>& columns, FieldList& fields);

    // ---- Records ---- (write results: 0 done, -1 missing table or a failed write, reported)
    // One record with its flag byte; length includes the flag byte.
    int insertRecord(const StorePath& path, std::string_view table, const void* record, int length);
    // Records without flag byte, recordSize bytes each, in list order; count -1 = all.
    int insertRecords(std::string_view table, const std::vector<const unsigned char*>& records,
                      int recordSize, int count = -1);
    int insertRecords(const StorePath& path, std::string_view table,
                      const std::vector<const unsigned char*>& records, int recordSize, int count = -1);
    // Every record of a result set (its record size), in set order; count -1 = all.
    int insertRecords(const StorePath& path, std::string_view table, const DBResultSet& records,
                      int count = -1);
    // Every packed record (its record size), unpacked one at a time, in list order.
    int insertRecords(const StorePath& path, std::string_view table, const PackedRecords& records);
    // count records of recordSize bytes made by record(i), which is asked for each i once and in
    // order; its bytes are copied before the next one is asked for (one buffer may serve all).
    int insertRecords(const StorePath& path, std::string_view table, std::size_t count, int recordSize,
                      const std::function<const unsigned char*(std::size_t)>& record);
    // Fills records first .. first + n - 1 in place: record first + r at dst + r * stride,
    // recordSize bytes, all zero before (unless the caller fills whole records).
    using RecordRunFill =
        std::function<void(std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride)>;
    // count records of recordSize bytes made by fill a page's run at a time, in order, each in
    // the page it is written with (no copy of its own is kept).
    // fillsWhole: fill writes every byte of each record, so nothing is cleared for it first.
    int insertRecordRuns(const StorePath& path, std::string_view table, std::size_t count, int recordSize,
                         const RecordRunFill& fill, bool fillsWhole = false);
    // count records laid out one after the other, recordSize bytes each.
    int insertRecordBlock(const StorePath& path, std::string_view table, const unsigned char* data,
                          std::size_t count, int recordSize);
    // Offset of a freed data page of the current file, taken out of FREE_CHUNKS; 0 when none.
    std::int32_t takeFreeChunk();

    // Appends every live record in page order: 0; -1 when the table does not exist, has never
    // received a record or its pages are damaged (reported).
    int select(const StorePath& path, std::string_view table, int recordSize, DBResultSet& out,
               bool contiguous = false);
    // Hands each live record (its recordSize() bytes after the flag byte, valid during the call)
    // to visit in page order, holding one stretch of pages at a time rather than the table: 0;
    // -1 as select, possibly after some records were visited.
    int forEachRecord(const StorePath& path, std::string_view table,
                      const std::function<void(const unsigned char* record)>& visit);
    // Appends the live records first .. first + count - 1 (0-based, in page order) and reads no
    // page after the last of them: 0 (also when the table holds fewer); -1 when the table does
    // not exist or a page on the way is damaged (reported).
    int selectRange(const StorePath& path, std::string_view table, std::size_t first, std::size_t count,
                    DBResultSet& out);
    // Walks the live records in page order in blocks: out holds the next blockRecords of them
    // (fewer in the last block) each time `block` is called, and is emptied after it; block
    // returns false to stop the walk. 0; -1 as selectRange.
    int selectBlocks(const StorePath& path, std::string_view table, std::size_t blockRecords,
                     DBResultSet& out, const std::function<bool()>& block);
    int getNbRecords(const StorePath& path, std::string_view table); // -1 when missing
    // Appends the record written last: 1; 0 when the table is empty; -1 when missing.
    int getLastRecord(const StorePath& path, std::string_view table, DBResultSet& out);
    // Reads the record whose data starts at dataOffset in the current file (its flag byte just
    // before) and appends it when live: 1 appended, 0 deleted, -1 unreadable.
    int readRecordAt(std::int32_t dataOffset, DBResultSet& out);
    // Text of the field after PRIMARY_KEY (width of field `field` of layout), with "+=" and the
    // next field's text when field2 is not -1 and that text is not empty -> data offset; the
    // first record of a text keeps it. 0; -1 when missing or without data page.
    int selectInMap(const StorePath& path, std::string_view table, int recordSize, const DBResultSet& layout,
                    int field, int field2, RecordOffsetMap& map);
    // Writes the set's records over the table's live records in page order (PRIMARY_KEYs must
    // match). 0; -1 when missing, without data page, on a key mismatch or a failed write.
    int updateRecords(const StorePath& path, std::string_view table, DBResultSet& set);
    // Writes each patch at byteOffset of the record data of the records with that PRIMARY_KEY.
    int updateRecordsWithPrimKey(const StorePath& path, std::string_view table, const PrimKeyPatches& patches,
                                 int byteOffset, int recordLength);
    // Writes byteCount bytes of each element at its offset (withFlag) or one byte after it.
    int UpdateRecords(const StorePath& path, std::string_view table, const std::vector<OffsetWrite>& writes,
                      int byteCount, bool withFlag);

    // ---- Indexes ---- (folder: the store file name with ".index" for its extension)
    // 0; 2 when a non-empty path is not open; -1 when the table does not exist, the field
    // cannot be indexed or the index file cannot be written (reported).
    int createIndex(const StorePath& path, std::string_view table, int field, bool duplicates,
                    bool cutLastByte, const StorePath& indexFile = {});
    bool hasIndex(const StorePath& path, std::string_view table, int field);
    int deleteIndex(const StorePath& path, std::string_view table); // 0
    // key: a 32-bit number (integer index), a double (code 6) or a NUL-terminated text.
    // Records found (all equal keys, from the first); 0 when none or no index on the field;
    // -1 when the table does not exist or the index file cannot be read.
    int selectFromIndex(const StorePath& path, std::string_view table, DBResultSet& out, const void* key,
                        int field, bool backToFirst, std::int32_t* offset = nullptr,
                        const StorePath& indexFile = {});
    // The records selectFromIndex finds for each of keys (32-bit numbers), appended key after key
    // in the order of keys; counts[i] gets the number of records of keys[i]. The index is looked
    // up once and the file is read block by block in offset order, not record by record. The
    // records in all; 0 when there is no usable index on the field; -1 when the table does not
    // exist or the index file cannot be read (reported once).
    int selectFromIndexForKeys(const StorePath& path, std::string_view table, DBResultSet& out,
                               std::span<const std::int32_t> keys, int field,
                               std::vector<std::int32_t>& counts);
    // From the first key not below key on, while the unsigned 32-bit value at boundOffset of the
    // record data is not above upperBound (-1 for either: no bound).
    int selectFromIndexRange(const StorePath& path, std::string_view table, DBResultSet& out, const void* key,
                             int field, bool backToFirst, std::int32_t* offset, std::int64_t upperBound,
                             int boundOffset, const StorePath& indexFile = {});
    // The first (direction 1) or last maxCount (-1 = all) records in key order.
    int readFromIndex(const StorePath& path, std::string_view table, DBResultSet& out, int maxCount,
                      int field, int direction);

    static StorePath indexFolderFor(const StorePath& storeFile);
    static StorePath indexFileFor(const StorePath& storeFile, std::string_view table);

  private:
    // Selects a file by the rules of every operation: empty = current, otherwise that path
    // becomes current. nullptr when not open.
    DBFile* selectFile(const StorePath& path);
    // selectFile, or shows "<what> failed for table:<table>" and throws StoreError.
    DBFile& requireFile(const StorePath& path, const char* what, std::string_view table);
    // The index file at p, from the file's cache while it is unchanged on disk; nullptr when it
    // cannot be read (missing: it does not exist).
    std::shared_ptr<const IndexFile> loadIndex(DBFile& f, const StorePath& p, bool& missing);
    struct IndexReadState;
    // -1 no table or unreadable index (message when showFailure), 0 no usable index of the
    // field or no entry, 1 ready to read.
    int openIndexForRead(DBFile& f, std::string_view table, int field, const StorePath& indexFile,
                         bool showFailure, IndexReadState& st);

    std::map<std::string, std::unique_ptr<DBFile>> files_;
    DBFile* current_ = nullptr;
    StorePath currentPath_;
    int openCount_ = 0;
};

} // namespace quarn
