// The dictionary tables of a store that number long texts (pages, queries, referrers, phrases,
// word sets, user names), their readers and writer, the three process-wide lookup caches of the
// scan and the last session number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/DBInterface.h"
#include "store/FieldDescriptor.h"
#include "store/TextDictionary.h"

namespace quarn {

// One dictionary table: PRIMARY_KEY, a 32-bit number field, a text field of textWidth bytes.
struct LookupTableLayout {
    std::string_view table;
    std::string_view numberField;
    std::string_view textField;
    std::int32_t textWidth = 255;

    FieldList Fields() const;
};

inline constexpr LookupTableLayout kPagesTable{"TABLE_PAGES", "PAGE_ID", "PAGE_DESCR", 255};
inline constexpr LookupTableLayout kQueryExtTable{"TABLE_QUERY_EXT", "ID", "QUERY", 255};
inline constexpr LookupTableLayout kRefererPagesTable{"TABLE_REFERER_PAGES", "PAGE_ID", "PAGE_DESCR", 255};
inline constexpr LookupTableLayout kShortReferersTable{"TABLE_SHORT_REFERERS", "ID", "REFERER", 255};
inline constexpr LookupTableLayout kRegUsersTable{"TABLE_REG_USERS", "NUM", "REGUSER_NAME", 60};
// Phrases and word sets take twice the room in a project whose character set is Unicode.
LookupTableLayout SearchPhrasesTable(bool unicodeProject);
LookupTableLayout WordSetsTable(bool unicodeProject);

inline constexpr const char* kSessionsNoTable = "SESSIONS_NO";
// At most this many query texts get a number in a scan.
inline constexpr std::size_t kMaxQueryIds = 500000;

// Receives one stored row; text is valid during the call only.
using NumberedTextSink = std::function<void(std::int32_t number, std::string_view text)>;

// Reads the table of the handle's current file in record order. The table's own field list
// decides the record layout, so stores written with either text width read alike. Returns the
// number of the last record; -1 when the table is missing, holds no record or cannot be read
// (a damaged table or one that does not hold numbered texts is reported).
int ReadNumberedTexts(DBInterface& store, const LookupTableLayout& layout, const NumberedTextSink& row);
// The same through a handle of its own on the store file at path, opened and closed here; -1
// also when the file is missing or is no readable store (reported).
int ReadNumberedTexts(const StorePath& path, const LookupTableLayout& layout, const NumberedTextSink& row);

// Appends rows to the table of the store file at path (already open through the handle),
// creating the table when missing: PRIMARY_KEY firstKey, firstKey + 1, ..., the number and the
// text cut to one byte less than the field's width. 0; -1 when the store refused (reported).
int AppendNumberedTexts(DBInterface& store, const StorePath& path, const LookupTableLayout& layout,
                        const std::vector<NumberedText>& rows, std::int32_t firstKey);

// The document's set of page numbers that are written back to TABLE_PAGES.
using PageIdSet = std::unordered_set<std::int32_t>;

// The scan-wide caches; used by one thread at a time (the scan worker during a run, the
// user-interface thread otherwise).
struct LookupCaches {
    TextDictionary pages;
    TextDictionary queries{kMaxQueryIds};
    TextDictionary refererPages;
};
// The caches of the process.
LookupCaches& TheLookupCaches();

// Each empties its cache and fills it from the store at path: every stored row keeps its number
// and, once a row was read, new texts go on from the last number read plus one. They return that
// next number minus one: -1 when nothing was read. LoadPageTable also refills pageIds (when
// given) with the stored page numbers.
int LoadPageTable(const StorePath& path, PageIdSet* pageIds);
int LoadQueryExtensions(const StorePath& path);
int LoadRefererPages(const StorePath& path);
// Empties the three caches (next numbers 0) and the scan's map of 404 pages.
void ClearLookupCaches();

// Adds number -> referrer text of every TABLE_SHORT_REFERERS row (the map is not emptied);
// the number of the last row, -1 when nothing was read.
int LoadShortReferersById(const StorePath& path, std::map<std::int32_t, std::string>& referers);

// LAST_NO of the first SESSIONS_NO record; -1 when the store or the table is missing or empty.
std::int32_t GetLastSessionNo(const StorePath& path);
// Stores number as LAST_NO of the store file at path (open through the handle), creating
// SESSIONS_NO or its one record when missing. 0; -1 when the store refused (reported).
int SaveLastSessionNo(const StorePath& path, DBInterface& store, std::int32_t number);

} // namespace quarn
