// The grouped referrer reports: one top row per entry of a statistics map (engine, page, word
// set, short external referrer), largest first, each after its detail rows (the entry's pages,
// phrases or word sets, or detailed referrers), which point to it through F_OWNER_PRIMARY_KEY.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "goals/ReportFilterCondition.h"
#include "output/CellTexts.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/Prefetch.h"
#include "reports/ReportSessionView.h"
#include "scan/ClickPathSession.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr int kCodeRankInEngine = 251;
constexpr std::int16_t kTopRowRank = -2;
constexpr std::int16_t kDetailRowRank = -1;
constexpr std::size_t kShareCell = 11; // CellTexts::PutShare: the text, its zero and the whole
constexpr std::size_t kTextsAhead = 8;

const SubStatMap& SubMapOf(const RefererStat& st, int mode) {
    return mode == 0 ? st.pages : mode == 1 ? st.phrases : st.details;
}

// The rows of a grouped report as they wait for their turn: the reports computed ahead wait
// together, and a row of two wide text cells is mostly texts that the maps hold anyway. So
// each row keeps a view of its map entry and its few counts, and is made in the page it is
// written with, in stored order: each group's detail rows, then the group's row.
struct GroupedRows {
    struct Group {
        const RefererStatMap::value_type* entry;
        std::int32_t top, details, visits, paid, sessions;
        std::uint32_t share; // its paid-search cell among shares
    };
    const ResultTable* table = nullptr;
    const ResultTable::Column* owner = nullptr;
    std::size_t valuesEnd = 0;
    std::vector<Group> groups;
    std::vector<const SubStatMap::value_type*> details;
    std::vector<std::uint32_t> detailShare; // the paid-search cell among shares
    std::vector<std::string_view> shown;    // a word set's display text, when details show one
    std::vector<unsigned char> goalCells;   // each row's goal cells one after the other
    std::size_t goalBytes = 0;              // of a row
    // The distinct paid-search cells, by (paid, sessions): made once, so that the write copies.
    std::vector<std::array<unsigned char, kShareCell>> shares;
    std::unordered_map<std::uint64_t, std::uint32_t> shareNumbers;
    CellTexts texts;
    std::uint32_t Share(std::int32_t paid, std::int32_t sessions) {
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(paid)) << 32) |
                                  static_cast<std::uint32_t>(sessions);
        auto [it, added] = shareNumbers.try_emplace(key, static_cast<std::uint32_t>(shares.size()));
        if (added) {
            shares.emplace_back().fill(0);
            texts.PutShare(shares.back().data(), paid, sessions);
        }
        return it->second;
    }
    // Where the write has reached (the rows are asked for once and in order).
    std::size_t group = 0, inGroup = 0, detail = 0, row = 0;

    // Rows first .. first + count - 1.
    void Fill(std::size_t first, std::size_t count, unsigned char* dst, std::size_t stride) {
        if (first < row) group = inGroup = detail = row = 0; // asked again from an earlier row
        while (row < first)
            Next(inGroup < static_cast<std::size_t>(groups[group].details));
        for (std::size_t r = 0; r < count; ++r, dst += stride) {
            // The detail texts lie all over the maps' text room: they are asked for ahead.
            if (detail + kTextsAhead < details.size())
                PrefetchLine(details[detail + kTextsAhead]->first.data());
            if (detail + 2 * kTextsAhead < details.size()) PrefetchLine(details[detail + 2 * kTextsAhead]);
            const Group& g = groups[group];
            const bool isDetail = inGroup < static_cast<std::size_t>(g.details);
            const SubStatMap::value_type* sub = isDetail ? details[detail] : nullptr;
            le::PutI32(dst, isDetail ? g.top + 1 + static_cast<std::int32_t>(inGroup) : g.top);
            PutTextCell(dst + table->columns[0].offset, table->keyWidth, g.entry->first);
            if (sub)
                PutTextCell(dst + table->columns[1].offset, table->columns[1].width,
                            shown.empty() ? std::string_view(sub->first) : shown[detail]);
            const unsigned char* goal = goalCells.data() + row * goalBytes;
            for (std::size_t c = 2; c < valuesEnd; ++c) {
                const ResultTable::Column& col = table->columns[c];
                unsigned char* cell = dst + col.offset;
                if (IsGoalFieldCode(col.code)) {
                    std::memcpy(cell, goal, static_cast<std::size_t>(col.width));
                    goal += col.width;
                } else if (col.code == kCodeVisits) {
                    le::PutI32(cell, sub ? sub->second.count : g.visits);
                } else if (col.code == kCodeRankInEngine) {
                    le::PutI16(cell, sub ? kDetailRowRank : kTopRowRank);
                } else if (col.code == kCodePaidSearch) {
                    std::memcpy(cell, shares[sub ? detailShare[detail] : g.share].data(), kShareCell);
                }
            }
            if (sub && owner) le::PutI32(dst + owner->offset, g.top);
            Next(sub != nullptr);
        }
    }
    void Next(bool fromDetail) {
        ++row;
        if (fromDetail) {
            ++detail;
            ++inGroup;
        } else {
            ++group;
            inGroup = 0;
        }
    }
};

} // namespace

std::unique_ptr<EngineTaskOutput> ReportEngine::doReport5(const EngineTaskContext& task,
                                                          const RefererStatMap* source, int mode,
                                                          std::int32_t reportId,
                                                          std::int32_t defSortCol) const {
    auto output = std::make_unique<EngineReportOutput>();
    EngineReport& report = output->report;
    BeginReport(task, reportId, report, 2);
    const ReportFilterCondition* rowFilter = task.rowFilter;
    const ResultTable& table = report.table;
    const std::vector<std::int32_t>& goalIds = table.goalIds;
    report.writeReferences = true;
    report.referencesId = reportId;
    report.indexField = defSortCol > 0 ? defSortCol : 2;
    const bool wordSetDetails = task.wordSetMode && table.columns[1].code == 3;
    auto rows = std::make_shared<GroupedRows>();
    rows->table = &table;
    rows->valuesEnd = table.columns.size();
    for (std::size_t c = 2; c < table.columns.size(); ++c)
        if (table.columns[c].code == kCodeOwnerKey) {
            rows->owner = &table.columns[c];
            rows->valuesEnd = c;
            break;
        }
    std::vector<std::size_t> goalColumns;
    for (std::size_t c = 2; c < rows->valuesEnd; ++c)
        if (IsGoalFieldCode(table.columns[c].code)) {
            goalColumns.push_back(c);
            rows->goalBytes += static_cast<std::size_t>(table.columns[c].width);
        }
    // The goal cells are put as the row would hold them, then kept.
    std::vector<unsigned char> scratch(rows->goalBytes != 0 ? static_cast<std::size_t>(table.recordSize) : 0);
    const auto keepGoals = [&](const ActionResult& goals) {
        if (rows->goalBytes == 0) return;
        for (std::size_t k = 0; k < goalColumns.size(); ++k) {
            const ResultTable::Column& col = table.columns[goalColumns[k]];
            unsigned char* cell = scratch.data() + col.offset;
            PutRowGoalCell(cell, goals, static_cast<int>(k));
            rows->goalCells.insert(rows->goalCells.end(), cell, cell + col.width);
        }
    };

    // Largest visit count first; among equal counts the later key first (the map holds its
    // keys in byte order).
    std::multimap<std::int32_t, const RefererStatMap::value_type*> order;
    std::size_t detailCount = 0;
    if (source)
        for (const auto& entry : *source) {
            order.emplace(entry.second.visitCount, &entry);
            detailCount += SubMapOf(entry.second, mode).size();
        }
    rows->groups.reserve(order.size());
    rows->details.reserve(detailCount);
    rows->detailShare.reserve(detailCount);
    if (wordSetDetails && scanContext_) rows->shown.reserve(detailCount);
    rows->goalCells.reserve((order.size() + detailCount) * rows->goalBytes);
    std::int32_t number = 1;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::string_view key = it->second->first;
        const RefererStat& st = it->second->second;
        GroupedRows::Group group{it->second, number++, 0, 0, 0, 0, 0};
        std::int64_t groupCount = 0;
        // The details in the byte order of their keys, as their map holds them.
        for (const auto& detail : SubMapOf(st, mode)) {
            const SubStat& sub = detail.second;
            const std::int32_t paid = AddReferences(report, number++, sub.sessions);
            if (wordSetDetails && scanContext_) {
                // A word set without a display text shows its key.
                const auto shown = scanContext_->find(detail.first);
                rows->shown.push_back(shown != scanContext_->end() ? std::string_view(shown->second)
                                                                   : std::string_view(detail.first));
            }
            rows->details.push_back(&detail);
            rows->detailShare.push_back(rows->Share(paid, static_cast<std::int32_t>(sub.sessions.Size())));
            ++group.details;
            groupCount += sub.count;
            group.paid += paid;
            group.sessions += static_cast<std::int32_t>(sub.sessions.Size());
            keepGoals(GoalsOver(sub.sessions, goalIds));
        }
        group.visits = static_cast<std::int32_t>(groupCount);
        group.share = rows->Share(group.paid, group.sessions);
        // The group's row after its details; a row the filter rejects keeps its place and
        // shows no goal counts, and no other row's cells move.
        const bool passes =
            !rowFilter || (rowFilter->MatchesString(key) && rowFilter->MatchesInt(st.visitCount));
        keepGoals(GoalsOver(passes ? st.sessions : SessionSet{}, goalIds));
        rows->groups.push_back(group);
    }
    report.madeRowCount = rows->groups.size() + rows->details.size();
    report.madeRows = [rows](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
        rows->Fill(first, n, dst, stride);
    };
    return output;
}

} // namespace quarn
