#include "clickpath/VisitLoader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"
#include "util/ClientAddress.h"
#include "visitors/IdentityQueries.h"

namespace quarn {

namespace {

constexpr std::int32_t kFilesField = 32694;
constexpr std::int32_t kFileEntry = 14;
constexpr std::int32_t kMaxFilesPerRecord = 2335;

enum MasterField : int {
    kSession = 1,
    kCookieNum = 3,
    kRegUserNum = 4,
    kIp = 5,
    kFirstFile = 6,
    kLastFile = 7,
    kFirstDate = 8,
    kNbPages = 9,
    kIsSpider = 10,
};

std::int32_t LongOr(const DBResultSet& set, int field, std::int32_t fallback) {
    return field < set.getNbFields() ? set.getLong(field) : fallback;
}

void ReadTable(DBInterface& store, const std::filesystem::path& path, const LookupTableLayout& layout,
               std::map<std::int32_t, std::string>& out, int& status) {
    status = store.getTableStatus(path, layout.table);
    if (status != 0) return;
    store.selectDatabase(path);
    ReadNumberedTexts(store, layout,
                      [&](std::int32_t n, std::string_view text) { out.emplace(n, std::string(text)); });
}

// The text of the first row whose NUM is number, or nothing.
bool FindNumberedText(DBInterface& store, const std::filesystem::path& path, const LookupTableLayout& layout,
                      std::int32_t number, std::string& out) {
    if (store.getTableStatus(path, layout.table) != 0) return false;
    store.selectDatabase(path);
    bool found = false;
    ReadNumberedTexts(store, layout, [&](std::int32_t n, std::string_view text) {
        if (!found && n == number) {
            out.assign(text);
            found = true;
        }
    });
    return found;
}

void FillNode(PAGE_TREE& node, const VisitDetailRow& row) {
    node.pageId = row.urlId;
    node.queryId = row.queryId;
    node.timeIn = row.timeIn;
    node.timeOut = row.timeOut;
    node.code = row.code;
    node.SetFlagsFromExt(row.ext);
}

} // namespace

StoreCloser::~StoreCloser() { store.closeDatabase(path); }

VisitDetailRow ReadVisitDetailRow(const DBResultSet& records) {
    VisitDetailRow r;
    r.subId = static_cast<std::int16_t>(records.getLong(2));
    r.parent = static_cast<std::int16_t>(records.getLong(3));
    r.urlId = records.getLong(4);
    r.timeIn = records.getLong(5);
    r.timeOut = records.getLong(6);
    r.ext = static_cast<std::uint16_t>(records.getShort(7));
    r.code = records.getShort(8);
    r.queryId = records.getLong(9);
    return r;
}

VisitDetailRows ReadVisitDetailRows(DBResultSet& records) {
    VisitDetailRows rows;
    for (bool more = records.moveFirst(); more; more = records.moveNext()) {
        const VisitDetailRow r = ReadVisitDetailRow(records);
        rows.emplace(r.subId, r);
    }
    return rows;
}

std::vector<std::unique_ptr<PAGE_TREE>> BuildVisitTrail(const VisitDetailRows& rows) {
    std::multimap<std::int16_t, const VisitDetailRow*> byParent;
    for (const auto& [subId, row] : rows)
        byParent.emplace(row.parent, &row);
    std::set<std::int16_t> used;
    std::vector<std::unique_ptr<PAGE_TREE>> roots;
    std::vector<std::pair<PAGE_TREE*, std::int16_t>> pending;
    for (const auto& [subId, row] : rows) {
        if (row.parent != -1 || !used.insert(subId).second) continue;
        auto root = std::make_unique<PAGE_TREE>();
        FillNode(*root, row);
        pending.emplace_back(root.get(), subId);
        roots.push_back(std::move(root));
        while (!pending.empty()) {
            auto [node, id] = pending.back();
            pending.pop_back();
            auto [from, to] = byParent.equal_range(id);
            for (auto it = from; it != to; ++it) {
                if (!used.insert(it->second->subId).second) continue;
                auto child = std::make_unique<PAGE_TREE>();
                FillNode(*child, *it->second);
                pending.emplace_back(node->AddChild(std::move(child)), it->second->subId);
            }
        }
    }
    return roots;
}

void ReadVisitFileHits(const std::filesystem::path& storePath, DBInterface& store, std::int32_t first,
                       std::int32_t end, const std::map<std::int32_t, std::string>& pages,
                       std::vector<VisitFileHit>& hits, std::int32_t& hitCount) {
    if (store.getTableStatus(storePath, kFilesListTable) != 0) return;
    FieldList fields;
    if (store.getFieldsFromTable(storePath, kFilesListTable, fields) != 0 || fields.size() < 2) return;
    DBResultSet records(fields);
    if (store.select(storePath, kFilesListTable, records.getRecordSize(), records) < 0) return;
    const int width = records.getFieldWidth(1);
    std::int32_t before = 0;
    for (bool more = records.moveFirst(); more && before < end; more = records.moveNext()) {
        int offset = 0;
        if (!records.getFieldOffset(offset, 1)) return;
        const unsigned char* ids = records.getCurrentRecord() + offset;
        const std::int32_t count = le::GetI32(ids);
        if (count < 0 || count > kMaxFilesPerRecord || 4 + kFileEntry * count > std::min(width, kFilesField))
            return;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t position = before + k;
            if (position >= end) return;
            if (position < first) continue;
            const unsigned char* e = ids + 4 + kFileEntry * k;
            auto page = pages.find(le::GetI32(e + 4));
            if (page == pages.end()) return;
            hits.push_back({page->second, le::GetI16(e + 8), le::GetF32(e + 10), le::GetI32(e)});
            ++hitCount;
        }
        before += count;
    }
}

std::string VisitDateText(std::int32_t seconds) {
    if (seconds == -1) return {};
    std::tm d{};
    SecondsToDate(seconds, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "[%d/%02d/%02d]", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
    return buf;
}

void VisitLoader::LoadVisitor(const std::filesystem::path& store, std::int32_t visitNumber) {
    Load(store, visitNumber, true);
}

void VisitLoader::ShowVisit(const std::filesystem::path& store, std::int32_t visitNumber) {
    lastDate.clear();
    hitsRead = 0;
    returning = false;
    roots.clear();
    Load(store, visitNumber, false);
}

bool VisitLoader::Load(const std::filesystem::path& path, std::int32_t visitNumber, bool first) {
    DBInterface store;
    if (store.openDatabase(path) != 0) return false;
    StoreCloser closer{store, path};

    FieldList masterFields;
    if (store.getFieldsFromTable(path, kClickPathMasterTable, masterFields) != 0) return false;
    DBResultSet master(masterFields);
    const int found =
        store.selectFromIndex(path, kClickPathMasterTable, master, &visitNumber, kSession, true);
    if (found < 0) return false;
    lastSelectionCount = static_cast<std::int32_t>(master.getCount());
    if (!master.moveFirst()) return false;
    visit = visitNumber;
    const std::int32_t previousCookie = cookieNum_;
    cookieNum_ = master.getLong(kCookieNum);
    regUserNum_ = LongOr(master, kRegUserNum, -1);
    const std::int32_t firstFile = LongOr(master, kFirstFile, -1);
    const std::int32_t lastFile = LongOr(master, kLastFile, -1);
    const std::int32_t firstDateValue = LongOr(master, kFirstDate, -1);
    const auto flags = static_cast<std::uint16_t>(master.getShort(kIsSpider));
    if (first) {
        nbPages = static_cast<std::uint16_t>(master.getShort(kNbPages));
        spider = (flags & 1) != 0;
    }
    returning = (flags & 2) != 0;
    FormatIpAddress(address, static_cast<std::uint32_t>(master.getLong(kIp)), flags, ipv6_);
    if (!first) {
        firstDate = VisitDateText(firstDateValue);
        hits.clear();
    }

    FieldList detailFields;
    if (store.getFieldsFromTable(path, kClickPathDetailTable, detailFields) != 0) return false;
    DBResultSet details(detailFields);
    if (store.selectFromIndex(path, kClickPathDetailTable, details, &visitNumber, 1, true) < 0) return false;
    if (details.getCount() == 0 && firstFile == -1) return false;
    if (first && details.getCount() == 0 && nbPages > 5000) ShowMessage(kManyPagesNote);

    if (first) {
        int status = 0;
        ReadTable(store, path, kQueryExtTable, tables.queries, status);
        ReadTable(store, path, kPagesTable, tables.pages, status);
        if (status != 0 || tables.pages.empty()) return false;
        ReadTable(store, path, kRefererPagesTable, tables.refererPages, status);
        if (status != 0) return false;
    }

    const VisitDetailRows rows = ReadVisitDetailRows(details);
    lastSelectionCount = static_cast<std::int32_t>(details.getCount());

    const LookupTableLayout cookies{kCookiesTable, "NUM", "COOKIE_NAME", 60};
    if (cookieNum_ != 0 && (first || cookieNum_ != previousCookie))
        FindNumberedText(store, path, cookies, cookieNum_, cookie);
    if (regUserNum_ != 0 && regUserNum_ != -1 && (first || regUser.empty() || regUser == "none"))
        FindNumberedText(store, path, kRegUsersTable, regUserNum_, regUser);
    if (firstFile != -1) ReadVisitFileHits(path, store, firstFile, lastFile, tables.pages, hits, hitsRead);

    if (first) {
        const auto folder = DBInterface::indexFolderFor(path);
        auto addVisits = [&](std::int32_t key, int field, const char* name, bool readUser) {
            const auto indexFile = folder / name;
            std::error_code ec;
            if (!std::filesystem::exists(indexFile, ec)) return;
            DBResultSet others(masterFields);
            if (store.selectFromIndex(path, kClickPathMasterTable, others, &key, field, true, nullptr,
                                      indexFile) <= 0)
                return;
            for (bool more = others.moveFirst(); more; more = others.moveNext()) {
                const std::int32_t n = others.getLong(kSession);
                visits.insert(n);
                if (n < visitNumber) hasEarlier = true;
                if (n > visitNumber) hasLater = true;
                if (readUser && regUserNum_ < 1) regUserNum_ = LongOr(others, kRegUserNum, -1);
            }
        };
        if (cookieNum_ > 0) addVisits(cookieNum_, kCookieNum, "CLPATH_MASTERi3", true);
        if (regUserNum_ > 0) addVisits(regUserNum_, kRegUserNum, "CLPATH_MASTERi4", false);
    }

    // Trail and period.
    std::int32_t firstValue = -1, lastValue = -1;
    if (!rows.empty()) {
        firstValue = rows.begin()->second.timeIn;
        for (const auto& [id, r] : rows)
            lastValue = std::max(lastValue, r.timeOut);
    } else {
        firstValue = firstDateValue;
    }
    roots = BuildVisitTrail(rows);
    firstDate = VisitDateText(firstValue);
    lastDate = VisitDateText(lastValue);
    sameDay = false;
    if (firstValue != -1 && lastValue != -1) {
        std::tm a{}, b{};
        SecondsToDate(firstValue, a);
        SecondsToDate(lastValue, b);
        sameDay = a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
    }
    return true;
}

} // namespace quarn
