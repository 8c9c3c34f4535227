// One visitor's visits read back from a click-path store: the visit's master row, its click
// trail rebuilt from the detail rows, its downloaded files, the visitor's other visits and the
// period texts the one-visitor window shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scan/PageTree.h"

namespace quarn {

class DBInterface;
class DBResultSet;
class Ipv6RecordFile;

inline constexpr const char* kManyPagesNote =
    "The pages are not displayed when a vistor has asked more than 5,000 of them";

// One downloaded file of a visit.
struct VisitFileHit {
    std::string file;
    std::int16_t code = 0;
    float sizeKb = 0;
    std::int32_t time = 0;
};

// One CLPATH_DETAIL row as the trail builder reads it.
struct VisitDetailRow {
    std::int16_t subId = 0;
    std::int16_t parent = 0;
    std::int32_t urlId = 0;
    std::int32_t queryId = -1;
    std::int32_t timeIn = -1;
    std::int32_t timeOut = -1;
    std::uint16_t ext = 0;
    std::int16_t code = 0;
};

// Detail rows by SUB_ID (of two rows with one SUB_ID the first read stays).
using VisitDetailRows = std::map<std::int16_t, VisitDetailRow>;

// The detail row at the cursor of a result set of CLPATH_DETAIL records.
VisitDetailRow ReadVisitDetailRow(const DBResultSet& records);
// The detail rows of a result set of CLPATH_DETAIL records.
VisitDetailRows ReadVisitDetailRows(DBResultSet& records);

// Closes a store file opened through a handle when the reader leaves, whichever way.
struct StoreCloser {
    DBInterface& store;
    const std::filesystem::path& path;
    ~StoreCloser();
};

// The click trail of a visit: one root per row whose PARENT is -1, the rows whose PARENT names
// a node as its children, in SUB_ID order. Each row is used at most once, so PARENT cycles and
// rows no root reaches are dropped; the walk keeps its own stack.
std::vector<std::unique_ptr<PAGE_TREE>> BuildVisitTrail(const VisitDetailRows& rows);

// Appends the file hits at overall positions [first, end) of TABLE_FILES_LIST to hits (store
// open through the handle). A page missing from pages ends the hits, and so does a record
// whose count is above 2,335 or runs past its field.
void ReadVisitFileHits(const std::filesystem::path& storePath, DBInterface& store, std::int32_t first,
                       std::int32_t end, const std::map<std::int32_t, std::string>& pages,
                       std::vector<VisitFileHit>& hits, std::int32_t& hitCount);

// The lookup tables of a click-path store.
struct VisitTables {
    std::map<std::int32_t, std::string> pages;
    std::map<std::int32_t, std::string> refererPages;
    std::map<std::int32_t, std::string> queries;
};

// "[%d/%02d/%02d]" of a calendar time; empty for -1.
std::string VisitDateText(std::int32_t seconds);

class VisitLoader {
  public:
    // ipv6: the project's IPv6 address file (null: IPv6 visits show "UNRESOLVED IPV6").
    explicit VisitLoader(const Ipv6RecordFile* ipv6 = nullptr) : ipv6_(ipv6) {}

    // The first load: the visit, the store's tables and the visitor's other visits. Every
    // failure ends it quietly with what was read so far.
    void LoadVisitor(const std::filesystem::path& store, std::int32_t visit);
    // Another visit of the same visitor (the tables and the set of visits stay).
    void ShowVisit(const std::filesystem::path& store, std::int32_t visit);

    // Results.
    std::int32_t visit = -1;
    std::int32_t lastSelectionCount = 0; // master rows found, then detail rows
    std::int32_t hitsRead = 0;
    std::uint16_t nbPages = 0;
    std::string address;
    std::string firstDate, lastDate;
    std::string cookie, regUser;
    bool sameDay = false;
    bool spider = false;
    bool returning = false;
    std::set<std::int32_t> visits;
    bool hasEarlier = false, hasLater = false;
    VisitTables tables;
    std::vector<VisitFileHit> hits;
    std::vector<std::unique_ptr<PAGE_TREE>> roots;

  private:
    bool Load(const std::filesystem::path& store, std::int32_t visitNumber, bool first);

    const Ipv6RecordFile* ipv6_ = nullptr;
    std::int32_t cookieNum_ = 0;
    std::int32_t regUserNum_ = -1;
};

} // namespace quarn
