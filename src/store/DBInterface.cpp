// Files and tables of DBInterface; records are in DBRecords.cpp, indexes in DBIndexes.cpp.
#include "store/DBInterface.h"
#include "store/StoreWriteClock.h"

#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "store/DBFile.h"
#include "store/ReportFieldCode.h"
#include "store/StoreIndex.h"

namespace quarn {

using namespace storefmt;

DBInterface::DBInterface() = default;

DBInterface::~DBInterface() {
    for (auto& [key, f] : files_)
        f->settleWrites();
}

DBFile* DBInterface::selectFile(const StorePath& path) {
    if (path.empty()) return current_;
    auto it = files_.find(path.string());
    current_ = it == files_.end() ? nullptr : it->second.get();
    currentPath_ = path;
    return current_;
}

DBFile& DBInterface::requireFile(const StorePath& path, const char* what, std::string_view table) {
    DBFile* f = selectFile(path);
    if (!f) {
        ShowMessage(std::string(what) + " failed for table:" + std::string(table));
        throw StoreError(std::string(what) + " failed: the store file is not open");
    }
    return *f;
}

bool DBInterface::isOpen(const StorePath& path) const { return files_.count(path.string()) != 0; }

int DBInterface::createDatabase(const StorePath& path) {
    // The definitions held for an open file would no longer match the new, empty file.
    closeDatabase(path);
    StoreFile f;
    if (!f.open(path, StoreFile::Mode::Create)) return -1;
    std::vector<unsigned char> block(kHeaderBlockSize, 0);
    Header::New().Write(block.data());
    return f.writeAt(0, block.data(), block.size()) ? 0 : -1;
}

int DBInterface::openDatabase(const StorePath& path) {
    const std::string key = path.string();
    auto it = files_.find(key);
    if (it != files_.end()) {
        current_ = it->second.get();
        currentPath_ = path;
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    auto f = std::make_unique<DBFile>(path);
    if (!f->open()) return -2;
    current_ = f.get();
    currentPath_ = path;
    files_.emplace(key, std::move(f));
    ++openCount_;
    return 0;
}

int DBInterface::selectDatabase(const StorePath& path) { return selectFile(path) ? 0 : -1; }

int DBInterface::closeDatabase(const StorePath& path) {
    auto it = files_.find(path.string());
    if (it == files_.end()) return 0;
    const bool written = it->second->settleWrites();
    if (current_ == it->second.get()) current_ = nullptr;
    files_.erase(it);
    return written ? 0 : -1;
}

int DBInterface::writeBehind(const StorePath& path) {
    auto it = files_.find(path.string());
    if (it == files_.end()) return -1;
    it->second->file().writeBehind();
    return 0;
}

int DBInterface::settleWrites(const StorePath& path) {
    auto it = files_.find(path.string());
    return it != files_.end() && it->second->settleWrites() ? 0 : -1;
}

bool DBInterface::hasTable(std::string_view table) { return current_ && current_->find(table); }

int DBInterface::getTableStatus(const StorePath& path, std::string_view table) {
    DBFile* f = selectFile(path);
    if (!f) return 1;
    return f->find(table) ? 0 : 2;
}

int DBInterface::createTable(const StorePath& path, std::string_view table, const FieldList& fields) {
    const StoreWriteTimer timer;
    DBFile* f = selectFile(path);
    if (!f) return -1;
    if (f->find(table)) {
        // Refused before anything is written: a second table under one name would be lost.
        ShowMessage("Cannot create table " + std::string(TableNameOnDisk(table)) + ": it exists already.");
        return -1;
    }
    return f->createTable(table, fields) ? 0 : -1;
}

int DBInterface::dropTable(std::string_view table) {
    const StoreWriteTimer timer;
    DBFile* f = current_;
    if (!f) return -1;
    TableDef* t = f->find(table);
    if (!t) return -1;
    const bool isFreeChunks = t->name == kFreeChunksName;
    std::vector<std::int32_t> pages;
    // The whole chain is read before anything is recorded: FREE_CHUNKS may take one of these
    // pages for itself as it grows, and must not be followed from there.
    if (!isFreeChunks && !f->pageChain(*t, pages)) pages.clear();
    if (!isFreeChunks && !pages.empty()) {
        if (!f->find(kFreeChunksName)) {
            if (!f->createTable(kFreeChunksName, {FieldDescriptor(FT_NUMERIC, 4, kAvailOffsetName)}))
                return -1;
            t = f->find(table);
        }
        TableDef* fc = f->find(kFreeChunksName);
        for (std::int32_t p : pages) {
            unsigned char rec[5];
            rec[0] = kLiveFlag;
            le::PutI32(rec + 1, p);
            if (!f->appendRecords(
                    *fc, 1, [&](std::size_t) { return rec; }, true))
                return -1;
            f->noteFreeChunksChanged();
        }
        t = f->find(table);
    }
    Header& h = f->header();
    if (t->firstDefPage == h.firstDefPage) h.firstDefPage = t->head.link;
    for (int k = 0; k < t->pageCount(); ++k) {
        t->pages[static_cast<std::size_t>(k) * kDefPageSize + def::kActive] = 0;
        if (!f->writePageHeader(*t, k)) {
            f->reportWriteFailure();
            return -1;
        }
    }
    const std::string name = t->name;
    f->forgetFound();
    f->tables().erase(name);
    if (isFreeChunks) f->resetFreeChunkCursor();
    h.tableCount = static_cast<std::int16_t>(h.tableCount - 1);
    const bool wrote = f->writeHeader();
    // An index left behind would describe records of a table that no longer exists.
    const StorePath idx = indexFileFor(f->path(), name);
    if (!idx.empty()) f->removeIndexFile(idx);
    if (!wrote) {
        f->reportWriteFailure();
        return -1;
    }
    return 0;
}

void DBInterface::getTableNames(std::vector<std::string>& names) {
    if (!current_) return;
    for (const auto& [n, t] : current_->tables())
        names.push_back(n);
}

int DBInterface::getFieldsFromTable(const StorePath& path, std::string_view table, FieldList& fields) {
    DBFile& f = requireFile(path, "getFieldsFromTable", table);
    TableDef* t = f.find(table);
    if (!t) return -1;
    fields.insert(fields.end(), t->fields.begin(), t->fields.end());
    return 0;
}

const char* DBInterface::getfieldname(const StorePath& path, std::string_view table, int field) {
    DBFile& f = requireFile(path, "getfieldname", table);
    TableDef* t = f.find(table);
    if (!t || field < 0 || field >= static_cast<int>(t->fields.size())) return nullptr;
    return t->fields[static_cast<std::size_t>(field)].name;
}

namespace {

void PutFieldName(TableDef& t, int field) {
    const std::size_t page = static_cast<std::size_t>(field / kFieldsPerDefPage);
    const std::size_t slot = static_cast<std::size_t>(field % kFieldsPerDefPage);
    t.fields[static_cast<std::size_t>(field)].Write(t.pages.data() + page * kDefPageSize +
                                                    kDescriptorsOffset + slot * FieldDescriptor::kDiskSize);
}

bool RewriteDefinitionPages(DBFile& f, TableDef& t) {
    for (int k = 0; k < t.pageCount(); ++k)
        SealPage(t.pages.data() + static_cast<std::size_t>(k) * kDefPageSize);
    if (f.file().writeAt(t.firstDefPage, t.pages.data(), t.pages.size())) return true;
    f.reportWriteFailure();
    return false;
}

void SetName(FieldDescriptor& d, std::string_view name) {
    std::memset(d.name, 0, FieldDescriptor::kNameSize);
    std::memcpy(d.name, name.data(), std::min(name.size(), FieldDescriptor::kNameSize - 1));
}

} // namespace

int DBInterface::renameColumn(const StorePath& path, std::string_view table, int field,
                              std::string_view newName) {
    DBFile& f = requireFile(path, "rename columns", table);
    TableDef* t = f.find(table);
    if (!t || field < 0 || field >= static_cast<int>(t->fields.size())) return -1;
    SetName(t->fields[static_cast<std::size_t>(field)], newName);
    PutFieldName(*t, field);
    return RewriteDefinitionPages(f, *t) ? 0 : -1;
}

int DBInterface::swapFieldNames(const StorePath& path, std::string_view table, int a, int b) {
    DBFile& f = requireFile(path, "swap field names", table);
    TableDef* t = f.find(table);
    const int n = t ? static_cast<int>(t->fields.size()) : 0;
    if (!t || a < 0 || b < 0 || a >= n || b >= n) return -1;
    std::swap(t->fields[static_cast<std::size_t>(a)].name, t->fields[static_cast<std::size_t>(b)].name);
    PutFieldName(*t, a);
    PutFieldName(*t, b);
    return RewriteDefinitionPages(f, *t) ? 0 : -1;
}

int DBInterface::buildReportLayout(const std::vector<FieldReportsDefinition>& columns, FieldList& fields) {
    fields.push_back(PrimaryKeyField());
    int size = 4;
    for (const FieldReportsDefinition& c : columns) {
        if (c.fieldCode == -1) continue;
        // Codes without a catalogue name still get a distinct one.
        std::string name = "F_POSITION_" + std::to_string(c.fieldCode);
        std::string type;
        std::int32_t width = 0;
        GetFieldSqlType(c.fieldCode, name, type, width);
        FieldDescriptor d;
        if (type == "numeric")
            d = FieldDescriptor(FT_NUMERIC, 4, name);
        else if (type == "numericShort")
            d = FieldDescriptor(FT_NUMERIC_SHORT, 2, name);
        else if (type == "double")
            d = FieldDescriptor(FT_DOUBLE, 8, name);
        else if (type.rfind("varchar", 0) == 0)
            d = FieldDescriptor(FT_TEXT, width, name);
        else
            d = FieldDescriptor(FT_NUMERIC, 4,
                                name); // not in the catalogue: field numbers still follow the columns
        size += d.StoredWidth();
        fields.push_back(d);
    }
    return size;
}

int DBInterface::restructureTable(const StorePath& path, std::string_view table,
                                  const std::vector<FieldReportsDefinition>& oldColumns,
                                  const std::vector<FieldReportsDefinition>& newColumns) {
    const StoreWriteTimer timer;
    DBFile* f = selectFile(path);
    if (!f || !f->find(table)) return 0;
    const std::string name(TableNameOnDisk(table));
    FieldList oldFields;
    getFieldsFromTable({}, name, oldFields);
    DBResultSet old(oldFields);
    // A table that never received a record restructures to an empty one; one whose pages
    // cannot be read is left as it is rather than rebuilt without its records.
    const bool written = f->find(name)->head.firstDataPage != 0;
    if (select({}, name, old.getRecordSize(), old) != 0) {
        if (written) return -1;
        old.clearRecords();
    }

    FieldList newFields;
    const int newSize = buildReportLayout(newColumns, newFields);

    // The old field number of each old column code (the k-th column with a code is field k).
    std::vector<int> oldCodes;
    for (const auto& c : oldColumns)
        if (c.fieldCode != -1) oldCodes.push_back(c.fieldCode);

    struct Move {
        int from = -1, fromOffset = 0, fromWidth = 0, toOffset = 0, toWidth = 0;
    };
    std::vector<Move> moves;
    int to = 4, k = 0;
    for (const auto& c : newColumns) {
        if (c.fieldCode == -1) continue;
        ++k;
        Move m;
        m.toOffset = to;
        m.toWidth = newFields[static_cast<std::size_t>(k)].StoredWidth();
        for (std::size_t j = 0; j < oldCodes.size(); ++j) {
            const int from = static_cast<int>(j) + 1;
            if (oldCodes[j] == c.fieldCode && from < old.getNbFields()) {
                m.from = from;
                old.getFieldOffset(m.fromOffset, from);
                m.fromWidth = old.getFieldWidth(from);
                break;
            }
        }
        moves.push_back(m);
        to += m.toWidth;
    }

    if (dropTable(name) != 0) return -1;
    if (createTable({}, name, newFields) != 0) return -1;
    const std::size_t n = old.getCount();
    std::vector<unsigned char> block(n * static_cast<std::size_t>(newSize), 0);
    for (std::size_t r = 0; r < n; ++r) {
        const unsigned char* src = old.getRecord(r);
        unsigned char* dst = block.data() + r * static_cast<std::size_t>(newSize);
        std::memcpy(dst, src, 4);
        for (const Move& m : moves) {
            if (m.from < 0) continue;
            std::memcpy(dst + m.toOffset, src + m.fromOffset,
                        static_cast<std::size_t>(std::min(m.fromWidth, m.toWidth)));
        }
    }
    return insertRecordBlock({}, name, block.data(), n, newSize) == 0 ? 0 : -1;
}

} // namespace quarn
