#include "reports/CountriesReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionResult.h"
#include "goals/ActionType.h"
#include "platform/Bytes.h"
#include "reports/AheadTasks.h"
#include "reports/TrafficReports.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"
#include "visitors/GeoIpDatabases.h"

namespace quarn {

namespace {

struct CountryRow {
    std::int64_t hits = 0, visits = 0, pages = 0, durationSum = 0, durationCount = 0, returning = 0;
    double kiloBytes = 0.0;
    std::int64_t averageLength = 0, lengthCount = 0;
    std::optional<std::vector<std::int32_t>> sessions; // entry indexes, -1 for the AOL estimate
    std::optional<ActionResult> goals;
};

// The session list in ascending order without repeats (the views come in entry order, so it
// is nearly always so already).
void SortSessions(std::vector<std::int32_t>& sessions) {
    if (std::adjacent_find(sessions.begin(), sessions.end(), std::greater_equal<>()) == sessions.end())
        return;
    std::sort(sessions.begin(), sessions.end());
    sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
}

bool CountsFirstVisits(const Action& goal) {
    if (goal.Type() == kActionComingBack) return true;
    if (goal.Type() != kActionCombineActions) return false;
    const auto* combined = dynamic_cast<const ActionCombineActions*>(&goal);
    return combined && combined->HasComingBackChild();
}

void PutAverageVisitCell(unsigned char* cell, int width, std::int64_t average, std::int64_t count) {
    char text[64];
    if (count == 0 || average == -1)
        std::snprintf(text, sizeof text, "-");
    else
        std::snprintf(text, sizeof text, "%4.2f", static_cast<double>(average) / 60.0);
    const int pad = width - 5;
    std::string padded(text);
    if (static_cast<int>(padded.size()) < pad)
        padded.insert(0, static_cast<std::size_t>(pad - static_cast<int>(padded.size())), ' ');
    // The count keeps the last four bytes, also after a six-character text.
    std::memset(cell, 0, static_cast<std::size_t>(width));
    std::memcpy(cell, padded.data(),
                std::min<std::size_t>(padded.size(), static_cast<std::size_t>(width - 4)));
    le::PutI32(cell + width - 4, static_cast<std::int32_t>(count));
}

} // namespace

void DeriveCountriesCells(const ResultTable& table, std::vector<unsigned char>& row,
                          const std::vector<double>& counts, std::int64_t days) {
    DeriveAverageTimeCells(table, row, counts, days);
    if (counts.size() < 4) return; // a store written before the visit lengths were kept
    const auto lengthSum = static_cast<std::int64_t>(std::llround(counts[2]));
    const auto lengthCount = static_cast<std::int64_t>(std::llround(counts[3]));
    for (const ResultTable::Column& c : table.columns)
        if (c.code == fieldcode::kAvgTimePerVisit)
            PutAverageVisitCell(row.data() + c.offset, c.width, lengthCount > 0 ? lengthSum / lengthCount : 0,
                                lengthCount);
}

const std::string& AolCountryName() {
    // Rows are named as the zone manager names countries, from their ISO codes.
    static const std::string name =
        CountryNameOfCode("US").empty() ? "UNITED STATES" : CountryNameOfCode("US");
    return name;
}

CountryPlaces PlaceCountries(const GlobalReportsDefinition& d, const ReportRunInputs& in,
                             const ZoneOfSession& zoneOf, int threads) {
    CountryPlaces placed;
    // Each client address (IPv4 and IPv6 apart) is placed once, the places of many addresses
    // beside one another.
    std::unordered_map<std::string_view, std::int32_t> placeOfAddress[2];
    std::vector<const ReportSession*> firstOfPlace;
    placed.placeOfSession.assign(in.sessions.size(), -1);
    for (std::size_t k = 0; k < in.sessions.size(); ++k) {
        const ReportSession& s = in.sessions[k];
        if (s.filteredOut || ExcludedByDefinition(s, d) || s.aol) continue;
        auto [it, added] = placeOfAddress[s.ipv6 ? 1 : 0].try_emplace(
            s.ClientAddress(), static_cast<std::int32_t>(firstOfPlace.size()));
        if (added) firstOfPlace.push_back(&s);
        placed.placeOfSession[k] = it->second;
    }
    std::vector<std::string>& zones = placed.zones;
    zones.resize(firstOfPlace.size());
    RunStretches(StretchEnds(std::vector<std::size_t>(zones.size(), 1), zones.size() < 1024 ? 1 : threads),
                 [&](std::size_t, std::size_t begin, std::size_t end) {
                     for (std::size_t i = begin; i < end; ++i)
                         zones[i] = zoneOf ? zoneOf(*firstOfPlace[i]) : std::string("UNRESOLVED");
                 });
    return placed;
}

ReportOutput BuildCountriesReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                  const ReportRunInputs& in, const ZoneOfSession& zoneOf, int threads,
                                  CountryPlaces* placedBefore) {
    ReportOutput out;
    out.hasReferenceBlock = true;
    out.writeTotals = true;
    auto has = [&](int code) {
        return std::any_of(table.columns.begin(), table.columns.end(),
                           [&](const auto& c) { return c.code == code; });
    };
    const bool goals = !table.goalIds.empty();
    std::map<std::string, CountryRow> rows;
    CountryPlaces placed = placedBefore && placedBefore->placeOfSession.size() == in.sessions.size()
                               ? std::move(*placedBefore)
                               : PlaceCountries(d, in, zoneOf, threads);
    const std::vector<std::int32_t>& placeOfSession = placed.placeOfSession;
    std::vector<std::string>& zones = placed.zones;
    std::vector<CountryRow*> rowOfPlace(zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i)
        rowOfPlace[i] = &rows[zones[i]];
    std::vector<std::string>().swap(zones);
    std::int64_t counted = 0, aolHits = 0, aolPages = 0;
    double aolKiloBytes = 0.0;
    const EntryPage* firstEntry = nullptr;
    for (std::size_t k = 0; k < in.sessions.size(); ++k) {
        const ReportSession& s = in.sessions[k];
        if (!firstEntry) firstEntry = s.entry;
        if (s.filteredOut || ExcludedByDefinition(s, d)) continue;
        if (s.aol) {
            aolHits += s.hitCount;
            aolPages += s.netPages;
            aolKiloBytes += s.kiloBytes;
            continue;
        }
        CountryRow& r = *rowOfPlace[static_cast<std::size_t>(placeOfSession[k])];
        if (goals) {
            if (!r.goals) r.goals = NewGoalCounts(table, in);
            CountSessionGoals(*r.goals, s, table.goalIds, true);
        }
        ++counted;
        r.hits += s.hitCount;
        r.kiloBytes += s.kiloBytes;
        r.pages += s.netPages;
        // A visit that goes on from the project's previous run was counted there.
        if (!s.continues) {
            ++r.visits;
            if (s.duration > 0) {
                r.durationSum += s.duration;
                ++r.durationCount;
            }
            if (s.returning) ++r.returning;
            if (s.timedLength != -1) {
                r.averageLength = (r.averageLength * r.lengthCount + s.timedLength) / (r.lengthCount + 1);
                ++r.lengthCount;
            }
        }
        if (!r.sessions) r.sessions.emplace();
        r.sessions->push_back(s.entryIndex);
    }

    std::int32_t localEstimate = 0;
    std::int32_t& estimate = in.aolEstimate ? *in.aolEstimate : localEstimate;
    if (in.aolRatio > 0) {
        if (estimate == 0) estimate = static_cast<std::int32_t>(in.aolRatio * static_cast<double>(counted));
        CountryRow& us = rows[AolCountryName()];
        if (goals && !us.goals) us.goals = NewGoalCounts(table, in);
        us.hits += aolHits;
        us.pages += aolPages;
        us.kiloBytes += aolKiloBytes;
        us.visits += estimate;
    }

    for (auto& [name, r] : rows) {
        if (goals && firstEntry) {
            for (std::size_t i = 0; i < table.goalIds.size(); ++i) {
                for (const auto& goal : firstEntry->GoalClones()) {
                    if (!goal || goal->Id() != table.goalIds[i]) continue;
                    if (CountsFirstVisits(*goal)) {
                        const auto first = static_cast<std::int32_t>(r.visits - r.returning);
                        if (first != 0) r.goals->SetDenominator(static_cast<int>(i), first);
                    } else {
                        r.goals->SetDenominator(static_cast<int>(i), static_cast<std::int32_t>(r.visits));
                    }
                }
            }
        }
        if (name == AolCountryName() && estimate > 0) {
            if (!r.sessions) r.sessions.emplace();
            r.sessions->push_back(-1);
        }
        if (r.sessions) SortSessions(*r.sessions);
    }

    const int sortCode = has(fieldcode::kVisits)          ? fieldcode::kVisits
                         : has(fieldcode::kHits)          ? fieldcode::kHits
                         : has(fieldcode::kPagesAccessed) ? fieldcode::kPagesAccessed
                                                          : -2;
    if (sortCode == -2 && !rows.empty()) {
        out.writeTotals = false;
        out.hasReferenceBlock = false;
        out.failure =
            "The countries report cannot be written: its definition has no visits, hits or pages column "
            "to order the rows by. The other reports go on.";
        return out;
    }
    auto count = [sortCode](const CountryRow& r) {
        return sortCode == fieldcode::kVisits ? r.visits : sortCode == fieldcode::kHits ? r.hits : r.pages;
    };
    std::int64_t intTotals[3] = {0, 0, 0}; // hits, pages, visits
    double kiloBytesTotal = 0.0;
    std::int32_t number = 0;
    for (const auto* entry : RowsByCountDescending(rows, count)) {
        const std::string& name = entry->first;
        const CountryRow& r = entry->second;
        std::vector<unsigned char> row = table.NewRow(++number);
        if (r.sessions) {
            std::vector<std::int32_t> refs;
            refs.reserve(r.sessions->size());
            for (std::int32_t e : *r.sessions)
                refs.push_back(e == -1 ? -1 : in.SessionNumber(e));
            out.references[number] = std::move(refs);
        }
        int k = 0;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = row.data() + col.offset;
            if (c == 0) {
                PutTextCell(cell, col.width, name);
                continue;
            }
            if (IsGoalFieldCode(col.code)) {
                const double rate = r.goals ? r.goals->GetRate(k) : -1.0;
                PutGoalCell(cell, rate, rate == -1.0, r.goals ? r.goals->GetDenominator(k) : 0);
                ++k;
                continue;
            }
            switch (col.code) {
            case fieldcode::kHits:
                le::PutI32(cell, static_cast<std::int32_t>(r.hits));
                intTotals[0] += r.hits;
                break;
            case fieldcode::kPagesAccessed:
                le::PutI32(cell, static_cast<std::int32_t>(r.pages));
                intTotals[1] += r.pages;
                break;
            case fieldcode::kVisits:
                le::PutI32(cell, static_cast<std::int32_t>(r.visits));
                intTotals[2] += r.visits;
                break;
            case fieldcode::kKiloBytes:
                le::PutF64(cell, r.kiloBytes);
                kiloBytesTotal += r.kiloBytes;
                break;
            case fieldcode::kAvgTimeSession:
                PutAverageTimeCell(cell, col.width, r.durationSum, r.durationCount);
                break;
            case fieldcode::kReturningVisitor:
                PutReturningCell(cell, static_cast<double>(r.returning), static_cast<double>(r.visits));
                break;
            case fieldcode::kAvgTimePerVisit:
                PutAverageVisitCell(cell, col.width, r.averageLength, r.lengthCount);
                break;
            default:
                break;
            }
        }
        // The counts behind the average times, for the merge of a cumulative project.
        out.sums[number] = {static_cast<double>(r.durationSum), static_cast<double>(r.durationCount),
                            static_cast<double>(r.averageLength * r.lengthCount),
                            static_cast<double>(r.lengthCount)};
        out.rows.push_back(std::move(row));
    }
    for (std::size_t c = 1; c < table.columns.size(); ++c) {
        const ResultTable::Column& col = table.columns[c];
        if (col.code == fieldcode::kHits)
            out.totals.push_back({col.field, false, intTotals[0], 0.0});
        else if (col.code == fieldcode::kPagesAccessed)
            out.totals.push_back({col.field, false, intTotals[1], 0.0});
        else if (col.code == fieldcode::kVisits)
            out.totals.push_back({col.field, false, intTotals[2], 0.0});
        else if (col.code == fieldcode::kKiloBytes)
            out.totals.push_back({col.field, true, 0, kiloBytesTotal});
    }
    return out;
}

} // namespace quarn
