#include "reports/CrossTableMerge.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"

namespace quarn {

namespace {

constexpr int kCodeFirstEngine = 91;
constexpr int kCodeLastEngine = 94;
constexpr const char* kOthers = "F_OTHERS";
constexpr const char* kTotal = "F_TOTAL";

struct PageCells {
    std::map<std::string, std::int64_t> engines;
    std::int64_t others = 0, total = 0;
};

bool IsEngineSlot(std::string_view name) { return name.rfind("F_ENGINE", 0) == 0; }

// Adds a run's rows: field 1 the page; every other int32 field an engine by its name, except
// Others and Total.
void AddRows(const FieldList& f, const std::vector<std::vector<unsigned char>>& rows,
             std::map<std::string, PageCells>& pages, std::map<std::string, std::int64_t>& engineTotals) {
    for (const auto& row : rows) {
        std::size_t offset = 0;
        std::string page;
        PageCells* cells = nullptr;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const int width = f[i].StoredWidth();
            if (offset + static_cast<std::size_t>(width) > row.size()) break;
            const unsigned char* p = row.data() + offset;
            offset += static_cast<std::size_t>(width);
            if (i == 0) continue;
            if (i == 1) {
                page.assign(reinterpret_cast<const char*>(p),
                            ::strnlen(reinterpret_cast<const char*>(p), width));
                cells = &pages[page];
                continue;
            }
            if (f[i].type != FT_NUMERIC || width != 4 || !cells) continue;
            const std::int32_t v = le::GetI32(p);
            const std::string_view name = f[i].name;
            if (name == kOthers)
                cells->others += v;
            else if (name == kTotal)
                cells->total += v;
            else if (!IsEngineSlot(name)) {
                cells->engines[std::string(name)] += v;
                engineTotals[std::string(name)] += v;
            }
        }
    }
}

} // namespace

bool IsCrossTable(const GlobalReportsDefinition& definition) {
    int seen = 0;
    for (const auto& c : definition.columns)
        if (c.fieldCode != -1 && ++seen == 2)
            return c.fieldCode >= kCodeFirstEngine && c.fieldCode <= kCodeLastEngine;
    return false;
}

std::vector<std::vector<unsigned char>> MergeCrossTable(const FieldList& olderFields,
                                                        const std::vector<std::vector<unsigned char>>& older,
                                                        const FieldList& newerFields,
                                                        const std::vector<std::vector<unsigned char>>& newer,
                                                        FieldList& mergedFields) {
    std::map<std::string, PageCells> pages;
    std::map<std::string, std::int64_t> engineTotals;
    AddRows(olderFields, older, pages, engineTotals);
    AddRows(newerFields, newer, pages, engineTotals);
    // The engines by visits over both runs; among equal counts the later name first.
    std::vector<std::pair<std::int64_t, std::string>> ranked;
    for (const auto& [name, visits] : engineTotals)
        ranked.emplace_back(visits, name);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });

    // The newer layout, its engine columns (named or empty slots) taken again in rank order.
    mergedFields = newerFields;
    std::vector<std::size_t> engineFields;
    for (std::size_t i = 2; i < mergedFields.size(); ++i)
        if (mergedFields[i].type == FT_NUMERIC && std::string_view(mergedFields[i].name) != kOthers &&
            std::string_view(mergedFields[i].name) != kTotal)
            engineFields.push_back(i);
    std::vector<std::string> columns;
    for (std::size_t k = 0; k < engineFields.size(); ++k) {
        const bool named = k < ranked.size();
        FieldDescriptor& field = mergedFields[engineFields[k]];
        field = FieldDescriptor(field.type, field.width,
                                named ? ranked[k].second : "F_ENGINE" + std::to_string(k + 1));
        columns.push_back(named ? ranked[k].second : std::string());
    }
    int size = 0;
    std::vector<int> offsets;
    for (const auto& field : mergedFields) {
        offsets.push_back(size);
        size += field.StoredWidth();
    }
    std::vector<std::vector<unsigned char>> out;
    std::int32_t number = 1;
    for (const auto& [page, cells] : pages) {
        std::vector<unsigned char> row(static_cast<std::size_t>(size), 0);
        le::PutI32(row.data(), number++);
        if (mergedFields.size() > 1) {
            const std::size_t width = static_cast<std::size_t>(std::max(1, mergedFields[1].StoredWidth()));
            std::memcpy(row.data() + offsets[1], page.data(), std::min(page.size(), width - 1));
        }
        std::int64_t shown = 0, all = cells.others;
        for (const auto& [name, visits] : cells.engines)
            all += visits;
        for (std::size_t k = 0; k < engineFields.size(); ++k) {
            if (columns[k].empty()) continue;
            const auto it = cells.engines.find(columns[k]);
            const std::int64_t visits = it == cells.engines.end() ? 0 : it->second;
            le::PutI32(row.data() + offsets[engineFields[k]], static_cast<std::int32_t>(visits));
            shown += visits;
        }
        for (std::size_t i = 2; i < mergedFields.size(); ++i) {
            const std::string_view name = mergedFields[i].name;
            if (name == kOthers) le::PutI32(row.data() + offsets[i], static_cast<std::int32_t>(all - shown));
            if (name == kTotal)
                le::PutI32(row.data() + offsets[i], static_cast<std::int32_t>(std::max(all, cells.total)));
        }
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace quarn
