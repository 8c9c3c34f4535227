#include "store/LookupCaches.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "store/DBResultSet.h"
#include "util/External404Pages.h"

namespace quarn {

namespace {

bool IsNumberField(const FieldDescriptor& f) {
    return f.type == FT_INT3 || f.type == FT_INT4 || f.type == FT_NUMERIC;
}

// Closes the store file of a handle of its own on every path out.
class OwnStore {
  public:
    explicit OwnStore(const StorePath& path) : path_(path), opened_(store_.openDatabase(path) == 0) {}
    ~OwnStore() {
        if (opened_) store_.closeDatabase(path_);
    }
    bool opened() const { return opened_; }
    DBInterface& store() { return store_; }

  private:
    DBInterface store_;
    StorePath path_;
    bool opened_;
};

// Empties the cache and fills it from the table; the next number is the last one read plus one.
int LoadCache(const StorePath& path, const LookupTableLayout& layout, TextDictionary& cache, PageIdSet* ids) {
    cache.Clear();
    if (ids) ids->clear();
    bool read = false;
    ReadNumberedTexts(path, layout, [&](std::int32_t number, std::string_view text) {
        cache.Insert(text, number);
        if (ids) ids->insert(number);
        read = true;
    });
    return read ? cache.NextNumber() - 1 : -1;
}

} // namespace

FieldList LookupTableLayout::Fields() const {
    return {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, numberField),
            FieldDescriptor(FT_TEXT, textWidth, textField)};
}

LookupTableLayout SearchPhrasesTable(bool unicodeProject) {
    return {"TABLE_SEARCH_PHRASES", "ID", "SEARCH_PHRASE", unicodeProject ? 510 : 255};
}

LookupTableLayout WordSetsTable(bool unicodeProject) {
    return {"TABLE_WORD_SETS", "ID", "WORD_SET", unicodeProject ? 510 : 255};
}

int ReadNumberedTexts(DBInterface& store, const LookupTableLayout& layout, const NumberedTextSink& row) {
    try {
        FieldList fields;
        if (!store.hasTable(layout.table) || store.getFieldsFromTable({}, layout.table, fields) != 0)
            return -1;
        if (fields.size() < 3 || !IsNumberField(fields[1]) || !IsTextFieldType(fields[2].type)) {
            ShowMessage("The table " + std::string(layout.table) + " of the store " +
                        store.currentPath().string() + " does not hold numbered texts; it was not read.");
            return -1;
        }
        DBResultSet set(fields);
        if (store.select({}, layout.table, set.getRecordSize(), set) != 0) return -1;
        int numberAt = 0;
        int textAt = 0;
        set.getFieldOffset(numberAt, 1);
        set.getFieldOffset(textAt, 2);
        const auto width = static_cast<std::size_t>(std::max(0, set.getFieldWidth(2)));
        int last = -1;
        for (bool more = set.moveFirst(); more; more = set.moveNext()) {
            const unsigned char* r = set.getCurrentRecord();
            const auto* text = reinterpret_cast<const char*>(r + textAt);
            last = le::GetI32(r + numberAt);
            row(last, std::string_view(text, ::strnlen(text, width)));
        }
        return last;
    } catch (const StoreError&) {
        return -1;
    }
}

int ReadNumberedTexts(const StorePath& path, const LookupTableLayout& layout, const NumberedTextSink& row) {
    OwnStore own(path);
    if (!own.opened()) return -1;
    return ReadNumberedTexts(own.store(), layout, row);
}

int AppendNumberedTexts(DBInterface& store, const StorePath& path, const LookupTableLayout& layout,
                        const std::vector<NumberedText>& rows, std::int32_t firstKey) {
    try {
        const int status = store.getTableStatus(path, layout.table);
        if (status == 1) return -1;
        if (status == 2 && store.createTable(path, layout.table, layout.Fields()) != 0) return -1;
        FieldList fields;
        if (store.getFieldsFromTable(path, layout.table, fields) != 0) return -1;
        if (fields.size() < 3 || !IsNumberField(fields[1]) || !IsTextFieldType(fields[2].type)) {
            ShowMessage("The table " + std::string(layout.table) + " of the store " +
                        store.currentPath().string() +
                        " does not hold numbered texts; nothing was added to it.");
            return -1;
        }
        if (rows.empty()) return 0;
        const DBResultSet shape(fields);
        int numberAt = 0;
        int textAt = 0;
        shape.getFieldOffset(numberAt, 1);
        shape.getFieldOffset(textAt, 2);
        const std::size_t room = static_cast<std::size_t>(std::max(1, shape.getFieldWidth(2))) - 1;
        const auto size = static_cast<std::size_t>(shape.getRecordSize());
        // Each row is made in the page it is written with: the rows of a large table would
        // take a block of many megabytes.
        return store.insertRecordRuns(
            path, layout.table, rows.size(), static_cast<int>(size),
            [&](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
                for (std::size_t i = first; i < first + n; ++i, dst += stride) {
                    le::PutU32(dst, static_cast<std::uint32_t>(firstKey + static_cast<std::int32_t>(i)));
                    le::PutU32(dst + numberAt, static_cast<std::uint32_t>(rows[i].number));
                    const std::string_view text = rows[i].text.substr(0, room);
                    if (!text.empty()) std::memcpy(dst + textAt, text.data(), text.size());
                }
            });
    } catch (const StoreError&) {
        return -1;
    }
}

LookupCaches& TheLookupCaches() {
    static LookupCaches caches;
    return caches;
}

int LoadPageTable(const StorePath& path, PageIdSet* pageIds) {
    return LoadCache(path, kPagesTable, TheLookupCaches().pages, pageIds);
}

int LoadQueryExtensions(const StorePath& path) {
    return LoadCache(path, kQueryExtTable, TheLookupCaches().queries, nullptr);
}

int LoadRefererPages(const StorePath& path) {
    return LoadCache(path, kRefererPagesTable, TheLookupCaches().refererPages, nullptr);
}

void ClearLookupCaches() {
    LookupCaches& c = TheLookupCaches();
    c.pages.Clear();
    c.queries.Clear();
    c.refererPages.Clear();
    Clear404PageMap();
}

int LoadShortReferersById(const StorePath& path, std::map<std::int32_t, std::string>& referers) {
    return ReadNumberedTexts(path, kShortReferersTable, [&](std::int32_t number, std::string_view text) {
        referers.emplace(number, std::string(text));
    });
}

std::int32_t GetLastSessionNo(const StorePath& path) {
    OwnStore own(path);
    if (!own.opened()) return -1;
    DBInterface& store = own.store();
    try {
        FieldList fields;
        if (!store.hasTable(kSessionsNoTable) || store.getFieldsFromTable({}, kSessionsNoTable, fields) != 0)
            return -1;
        if (fields.size() < 2 || !IsNumberField(fields[1])) return -1;
        DBResultSet set(fields);
        if (store.select({}, kSessionsNoTable, set.getRecordSize(), set) != 0 || !set.moveFirst()) return -1;
        return set.getLong(1);
    } catch (const StoreError&) {
        return -1;
    }
}

int SaveLastSessionNo(const StorePath& path, DBInterface& store, std::int32_t number) {
    try {
        const int status = store.getTableStatus(path, kSessionsNoTable);
        if (status == 1) return -1;
        if (status == 2 &&
            store.createTable(path, kSessionsNoTable,
                              {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "LAST_NO")}) != 0)
            return -1;
        FieldList fields;
        if (store.getFieldsFromTable(path, kSessionsNoTable, fields) != 0) return -1;
        if (fields.size() < 2 || !IsNumberField(fields[1])) {
            ShowMessage("The table " + std::string(kSessionsNoTable) + " of the store " +
                        store.currentPath().string() +
                        " has an unexpected layout; the last session number was not saved.");
            return -1;
        }
        DBResultSet set(fields);
        if (status == 0 && store.select(path, kSessionsNoTable, set.getRecordSize(), set) == 0 &&
            set.moveFirst()) {
            set.setLong(1, number);
            return store.updateRecords(path, kSessionsNoTable, set);
        }
        // A new table, or one without a live record: writing over nothing would drop the number.
        DBResultSet fresh(fields);
        std::vector<unsigned char> blank(static_cast<std::size_t>(fresh.getRecordSize()), 0);
        fresh.appendValues(blank.data());
        fresh.moveFirst();
        fresh.setLong(0, 1);
        fresh.setLong(1, number);
        return store.insertRecords(path, kSessionsNoTable, fresh);
    } catch (const StoreError&) {
        return -1;
    }
}

} // namespace quarn
