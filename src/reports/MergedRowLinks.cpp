#include "reports/MergedRowLinks.h"

#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultTables.h"

namespace quarn {

namespace {

constexpr const char* kDistributions = "F_AVG_NB_PAGES_PER_VIS_VALUES";
constexpr int kKeyWidth = 16;
constexpr int kRecord = 28;

FieldList DistributionFields() {
    return {PrimaryKeyField(), FieldDescriptor(FT_TEXT, kKeyWidth, "KEY"),
            FieldDescriptor(FT_NUMERIC, 4, "NB_PAGES"), FieldDescriptor(FT_NUMERIC, 4, "NB_USERS")};
}

// The report id and row of a record's KEY "r%3.3ld-%7.7ld-%2.2d"; false for another text.
bool ParseKey(const unsigned char* record, std::int32_t& report, std::int32_t& row) {
    char key[kKeyWidth + 1] = {};
    std::memcpy(key, record + 4, kKeyWidth);
    long r = 0, n = 0;
    int index = 0;
    if (std::sscanf(key, "r%ld-%ld-%d", &r, &n, &index) != 3) return false;
    report = static_cast<std::int32_t>(r);
    row = static_cast<std::int32_t>(n);
    return true;
}

} // namespace

std::int32_t MergedRowLinks::Links::Older(std::int32_t row) const {
    const auto k = olderKeys.find(row);
    if (k == olderKeys.end()) return -1;
    const auto m = merged.find(k->second);
    return m == merged.end() ? -1 : m->second;
}

std::int32_t MergedRowLinks::Links::Newer(std::int32_t row) const {
    const auto k = newerKeys.find(row);
    if (k == newerKeys.end()) return -1;
    const auto m = merged.find(k->second);
    return m == merged.end() ? -1 : m->second;
}

std::string MergedRowLinks::KeyOf(const Links& links, const Row& row) const {
    std::string key;
    std::size_t offset = 0;
    int cells = 0;
    for (std::size_t i = 0; i < links.fields.size(); ++i) {
        const int width = links.fields[i].StoredWidth();
        if (i > 0) {
            const bool text = links.fields[i].type == FT_TEXT;
            if (links.keyCells > 0 ? cells >= links.keyCells : !text) break;
            if (offset + static_cast<std::size_t>(width) > row.size()) break;
            const char* p = reinterpret_cast<const char*>(row.data() + offset);
            key.append(p, text ? ::strnlen(p, static_cast<std::size_t>(width))
                               : static_cast<std::size_t>(width));
            key.push_back('\0');
            ++cells;
        }
        offset += static_cast<std::size_t>(width);
    }
    return key;
}

void MergedRowLinks::Before(std::int32_t reportId, const FieldList& fields, int keyCells,
                            const std::vector<Row>& older, const std::vector<Row>& newer) {
    Links& l = links_[reportId];
    l = Links{};
    l.fields = fields;
    l.keyCells = keyCells;
    for (const Row& r : older)
        if (r.size() >= 4) l.olderKeys[le::GetI32(r.data())] = KeyOf(l, r);
    for (const Row& r : newer)
        if (r.size() >= 4) l.newerKeys[le::GetI32(r.data())] = KeyOf(l, r);
}

void MergedRowLinks::After(std::int32_t reportId, const std::vector<Row>& merged) {
    const auto it = links_.find(reportId);
    if (it == links_.end()) return;
    for (const Row& r : merged)
        if (r.size() >= 4) it->second.merged.emplace(KeyOf(it->second, r), le::GetI32(r.data()));
}

std::vector<MergedRowLinks::Row> ReadDistributionRecords(DBInterface& db, const StorePath& path) {
    std::vector<MergedRowLinks::Row> out;
    if (!StoreHasTable(db, path, kDistributions) || db.getNbRecords(path, kDistributions) <= 0) return out;
    DBResultSet set(DistributionFields());
    if (db.select(path, kDistributions, set.getRecordSize(), set) < 0) return out;
    for (bool ok = set.moveFirst(); ok; ok = set.moveNext())
        out.emplace_back(set.getCurrentRecord(), set.getCurrentRecord() + set.getRecordSize());
    return out;
}

bool MergedRowLinks::WriteDistributions(DBInterface& cum, const StorePath& cumPath,
                                        const std::vector<Row>& older, const std::vector<Row>& newer) const {
    // (report, merged row) -> pages -> users, in key order, so that the records come out sorted.
    std::map<std::pair<std::int32_t, std::int32_t>, std::map<std::int32_t, std::int64_t>> merged;
    std::vector<const Row*> kept;
    const auto add = [&](const Row& r, bool newerRun) {
        std::int32_t report = 0, row = 0;
        const bool keyed = r.size() >= kRecord && ParseKey(r.data(), report, row);
        const auto it = keyed ? links_.find(report) : links_.end();
        if (it == links_.end()) {
            if (newerRun) kept.push_back(&r); // not renumbered: the newer run's records stand
            return;
        }
        const std::int32_t to = newerRun ? it->second.Newer(row) : it->second.Older(row);
        if (to < 0) return;
        merged[{report, to}][le::GetI32(r.data() + 20)] += le::GetI32(r.data() + 24);
    };
    for (const Row& r : older)
        add(r, false);
    for (const Row& r : newer)
        add(r, true);
    if (merged.empty() && kept.empty() && !StoreHasTable(cum, cumPath, kDistributions)) return true;
    if (StoreHasTable(cum, cumPath, kDistributions) &&
        (cum.selectDatabase(cumPath) != 0 || cum.dropTable(kDistributions) != 0))
        return false;
    if (cum.createTable(cumPath, kDistributions, DistributionFields()) != 0) return false;
    std::string block;
    std::int32_t key = 1;
    for (const Row* r : kept) {
        Row copy = *r;
        le::PutI32(copy.data(), key++);
        block.append(reinterpret_cast<const char*>(copy.data()), kRecord);
    }
    for (const auto& [at, values] : merged) {
        char text[64];
        std::snprintf(text, sizeof text, "r%3.3ld-%7.7ld-%2.2d", static_cast<long>(at.first),
                      static_cast<long>(at.second), 0);
        for (const auto& [pages, users] : values) {
            char record[kRecord] = {};
            le::PutI32(record, key++);
            std::memcpy(record + 4, text, std::min<std::size_t>(std::strlen(text), kKeyWidth - 1));
            le::PutI32(record + 20, pages);
            le::PutI32(record + 24, static_cast<std::int32_t>(users));
            block.append(record, kRecord);
        }
    }
    const std::size_t count = block.size() / kRecord;
    if (count != 0 &&
        cum.insertRecordBlock(cumPath, kDistributions, reinterpret_cast<const unsigned char*>(block.data()),
                              count, kRecord) != 0)
        return false;
    // The sums of a report's records ("r_<id>_table_avg") follow its merged records.
    std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>> sums;
    for (const auto& [at, values] : merged)
        for (const auto& [pages, users] : values) {
            sums[at.first].first += pages;
            sums[at.first].second += users;
        }
    for (const auto& [report, total] : sums)
        if (!WriteTableTotals(cum, cumPath, "r_" + std::to_string(report) + "_table_avg",
                              {{2, false, total.first, 0.0}, {3, false, total.second, 0.0}}))
            return false;
    return true;
}

bool MergedRowLinks::WriteReferences(const std::filesystem::path& olderRefs,
                                     const std::filesystem::path& newerRefs,
                                     const std::filesystem::path& mergedRefs) const {
    for (const auto& [report, l] : links_) {
        const auto older = ReadRefBlock(olderRefs, report);
        const auto newer = ReadRefBlock(newerRefs, report);
        if (!older && !newer) continue;
        RefRows rows;
        if (older)
            for (const auto& [row, refs] : *older)
                if (const std::int32_t to = l.Older(row); to >= 0)
                    rows[to].insert(rows[to].end(), refs.begin(), refs.end());
        if (newer)
            for (const auto& [row, refs] : *newer)
                if (const std::int32_t to = l.Newer(row); to >= 0)
                    rows[to].insert(rows[to].end(), refs.begin(), refs.end());
        if (!ReplaceRefBlock(mergedRefs, report, rows)) return false;
    }
    return true;
}

} // namespace quarn
