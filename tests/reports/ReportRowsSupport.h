// Sessions and result-table cells for the tests of the session-based reports: a session is
// stated by its times, counts and kinds (its hits kept here), and a row is read cell by cell by
// column code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "CalendarSeconds.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "goals/ActionClasses.h"
#include "goals/ActionType.h"
#include "platform/Bytes.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "util/Calendar.h"
#include "util/FileTypeClassifier.h"

namespace quarn::test {

// A goal whose clones report a fixed result (1: converted).
class FixedResultGoal : public Action {
  public:
    FixedResultGoal(std::int32_t id, std::int32_t result, std::int32_t type = kActionVisitPage)
        : Action(type, id), result_(result) {}
    std::unique_ptr<Action> Clone() const override { return std::make_unique<FixedResultGoal>(*this); }
    std::int32_t GetResult() const override { return result_; }
    void Evaluate(const char* = nullptr) override {}

  private:
    std::int32_t result_;
};

// One hit: time, kilobytes, page (else a file), status, item id.
struct HitSpec {
    std::int32_t time;
    float kiloBytes = 1.0f;
    bool page = true;
    std::int16_t status = 200;
    std::int32_t item = 1;
    bool keyless = false; // a page-kind request whose page path was empty ("?x", "OPTIONS *")
};

class ReportRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "General.db";
        ASSERT_EQ(db_.createDatabase(path_), 0);
        ASSERT_EQ(db_.openDatabase(path_), 0);
    }

    ResultTable Table(int id, const std::vector<int>& codes) {
        std::vector<FieldReportsDefinition> columns;
        for (int code : codes)
            columns.emplace_back(code, "");
        ResultTable t;
        EXPECT_TRUE(CreateResultTable(db_, path_, id, columns, t));
        return t;
    }

    // A session whose hits are given; first and last hit times, hit count, kilobytes and pages
    // follow from them unless set afterwards.
    ReportSession& Add(const std::vector<HitSpec>& hits) {
        auto& list = hitLists_.emplace_back();
        ReportSession s;
        s.entryIndex = static_cast<std::int32_t>(sessions_.size());
        for (const HitSpec& h : hits) {
            SessionHitRecord r;
            r.time = h.time;
            r.kiloBytes = h.kiloBytes;
            r.kind = static_cast<std::uint8_t>(h.page ? HitKind::Page : HitKind::File);
            r.status = h.status;
            r.pageId = h.item;
            r.key = h.page && !h.keyless;
            list.push_back(r);
            s.kiloBytes += h.kiloBytes;
            if (h.page) ++s.netPages;
        }
        s.hits = list;
        s.hitCount = static_cast<std::int32_t>(hits.size());
        if (!hits.empty()) {
            s.firstHitTime = hits.front().time;
            s.lastHitTime = hits.back().time;
            s.duration = s.lastHitTime - s.firstHitTime;
        }
        s.SetClientAddress("10.0.0.1");
        sessions_.push_back(s);
        return sessions_.back();
    }

    // Gives the session goal clones (goal id, result) on a session entry of its own.
    void Goals(ReportSession& s, const std::vector<std::pair<std::int32_t, std::int32_t>>& goals) {
        if (!goalTables_.sessions) goalTables_.sessions = &goalSessions_;
        EntryPage* entry = goalRoot_.CreateEntry();
        for (const auto& [id, result] : goals) {
            auto type = goalTypes_.find(id);
            const std::int32_t kind = type == goalTypes_.end() ? kActionVisitPage : type->second;
            // The counts read an unreached coming-back goal as the real class; a reached one
            // is decided by its result alone.
            if (kind == kActionComingBack && result < 1)
                entry->AddGoalClone(std::make_unique<ActionComingBack>("3", id));
            else
                entry->AddGoalClone(std::make_unique<FixedResultGoal>(id, result, kind));
        }
        s.entry = entry;
    }

    ReportRunInputs Inputs(std::int32_t first, std::int32_t last) {
        ReportRunInputs in;
        in.sessions = std::span<const ReportSession>(sessionVector_ = {sessions_.begin(), sessions_.end()});
        in.firstRecordTime = first;
        in.lastRecordTime = last;
        in.aolEstimate = &aolEstimate_;
        return in;
    }

    // The cell of the nth column of the code, decoded as the result reader decodes it.
    static ResultCell CellOf(const ResultTable& t, const std::vector<unsigned char>& row, int code,
                             int nth = 0) {
        for (const ResultTable::Column& c : t.columns)
            if (c.code == code && nth-- == 0)
                return DecodeResultCell(code, FieldDescriptor(c.type, c.width, ""), row.data() + c.offset);
        ADD_FAILURE() << "no column " << code;
        return {};
    }
    static std::int32_t Int(const ResultTable& t, const std::vector<unsigned char>& row, int code,
                            int nth = 0) {
        return static_cast<std::int32_t>(CellOf(t, row, code, nth).number);
    }
    static double Real(const ResultTable& t, const std::vector<unsigned char>& row, int code) {
        return CellOf(t, row, code).real;
    }
    static std::string Text(const ResultTable& t, const std::vector<unsigned char>& row, int code) {
        return CellOf(t, row, code).text;
    }
    // The share text and the divisor of a returning-visitor cell.
    static std::pair<std::string, std::int32_t> Returning(const ResultTable& t,
                                                          const std::vector<unsigned char>& row) {
        const ResultCell cell = CellOf(t, row, fieldcode::kReturningVisitor);
        return {cell.text, cell.count};
    }
    // The rate text and the count of a goal cell.
    static std::pair<std::string, std::int32_t> Goal(const ResultTable& t,
                                                     const std::vector<unsigned char>& row, int code) {
        const ResultCell cell = CellOf(t, row, code);
        return {cell.text, cell.count};
    }

    ScriptedMessages messages_;
    SessionScanContext goalSessions_;
    ScanTableContext goalTables_;
    EntryPage goalRoot_{goalTables_, nullptr};
    TempDir dir_;
    std::filesystem::path path_;
    DBInterface db_;
    std::deque<ReportSession> sessions_;
    std::vector<ReportSession> sessionVector_;
    std::deque<std::vector<SessionHitRecord>> hitLists_;
    std::int32_t aolEstimate_ = 0;
    GlobalReportsDefinition definition_;
    std::map<std::int32_t, std::int32_t> goalTypes_; // goal id -> type (default: visit a page)
};

// Every record of an output in the order it is written: the plain rows, the packed ones, then
// the ones made as they are written (two at a time, so that a run's stride is honoured).
inline std::vector<std::vector<unsigned char>> AllRows(const ReportOutput& out) {
    std::vector<std::vector<unsigned char>> rows = out.rows;
    for (std::size_t i = 0; i < out.packedRows.Size(); ++i)
        rows.push_back(out.packedRows.Record(i));
    if (out.madeRowCount == 0) return rows;
    const auto size = static_cast<std::size_t>(out.packedRows.RecordSize());
    const std::size_t stride = size + 3;
    for (std::size_t first = 0; first < out.madeRowCount; first += 2) {
        const std::size_t n = std::min<std::size_t>(2, out.madeRowCount - first);
        std::vector<unsigned char> run(n * stride, 0xAB);
        out.madeRows(first, n, run.data(), stride);
        for (std::size_t r = 0; r < n; ++r) {
            const auto row = run.begin() + static_cast<std::ptrdiff_t>(r * stride);
            rows.emplace_back(row, row + static_cast<std::ptrdiff_t>(size));
            // A row made past its size would show in the gap after it.
            EXPECT_EQ(std::count(row + static_cast<std::ptrdiff_t>(size),
                                 row + static_cast<std::ptrdiff_t>(stride), static_cast<unsigned char>(0xAB)),
                      static_cast<std::ptrdiff_t>(stride - size))
                << "made row " << first + r;
        }
    }
    return rows;
}

} // namespace quarn::test
