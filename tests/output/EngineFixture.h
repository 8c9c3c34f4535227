// The report engine on a small run: a document with the standard report definitions, goals,
// prices and a cookie manager over a temporary project folder; sessions made with the report
// fixture; statistics entries stated per row; and readers of the rows the engine wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../reports/ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "config/StandardReports.h"
#include "goals/ActionDef.h"
#include "goals/ReportFilterCondition.h"
#include "output/ReportEngine.h"
#include "output/ReportEngineDocument.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"
#include "store/ReportFieldCode.h"
#include "visitors/CookieManager.h"

namespace quarn::test {

class EngineDocument final : public ReportEngineDocument {
  public:
    explicit EngineDocument(const std::filesystem::path& folder)
        : folder(folder), cookies(std::make_unique<CookieManager>("shop.example", folder, "sid", 1, "")) {
        for (auto& d : StandardReportDefinitions())
            definitions.emplace(d.ID, std::move(d));
    }
    const GlobalReportsDefinition* ReportDefinition(std::int32_t id) const override {
        auto it = definitions.find(id);
        return it == definitions.end() ? nullptr : &it->second;
    }
    const ActionDef* Goal(std::int32_t id) const override {
        auto it = goals.find(id);
        return it == goals.end() ? nullptr : &it->second;
    }
    const RunPriceMap* KeywordPrices() const override { return &prices; }
    CookieManager* Cookies() override { return cookies.get(); }
    std::filesystem::path ResultFolder() const override { return folder; }
    int ProjectType() const override { return projectType; }
    bool WideText() const override { return false; }
    std::int32_t SessionNumberBase(const std::filesystem::path&) const override { return base; }
    const RunPriceMap* NetworkPrices() const override { return &networkPrices; }
    const GlobalFilterList* GlobalFilters() const override { return &filters; }
    int ReportThreads() const override { return threads; }
    ReportKeywordOptimizer* KeywordOptimizer() override { return keywords; }

    // A goal column of the definition and the goal behind it (type: its evaluator's type).
    void AddGoal(std::int32_t reportId, std::int32_t goalId, int type = kActionVisitPage,
                 bool cumulative = false, std::int32_t from = -1, std::int32_t to = -1) {
        ActionDef g;
        g.id = goalId;
        g.evaluator = std::make_shared<FixedGoal>(goalId, 1);
        if (type != kActionVisitPage) g.evaluator = std::make_shared<TypedGoal>(goalId, type);
        g.date1 = from;
        g.date2 = to;
        goals[goalId] = g;
        definitions.at(reportId).columns.emplace_back(
            (cumulative ? kCumulativeGoalBits : kGoalFieldBit) + goalId, "goal");
    }

    struct TypedGoal : Action {
        TypedGoal(std::int32_t id, int type) : Action(type, id) {}
        std::unique_ptr<Action> Clone() const override { return std::make_unique<TypedGoal>(*this); }
        void Evaluate(const char* = nullptr) override {}
    };

    std::filesystem::path folder;
    std::map<int, GlobalReportsDefinition> definitions;
    std::map<std::int32_t, ActionDef> goals;
    RunPriceMap prices, networkPrices;
    GlobalFilterList filters;
    std::unique_ptr<CookieManager> cookies;
    int projectType = 0;
    std::int32_t base = -1;
    int threads = 1;
    ReportKeywordOptimizer* keywords = nullptr;
};

// The task of a definition as the scan builds it.
inline ReportTask TaskOf(const GlobalReportsDefinition& d, int kind, const RefererStatMap* source,
                         ReportFilterCondition* filter) {
    ReportTask t;
    t.reportId = d.ID;
    t.kind = kind;
    t.shortTitle = d.title_short_screen.empty() ? d.name : d.title_short_screen;
    for (const auto& c : d.columns)
        if (c.fieldCode != kNoReportField) t.fieldCodes.push_back(c.fieldCode);
    t.fieldCodes.push_back(-1);
    t.rowFilter = filter;
    t.source1 = source;
    return t;
}

// A statistics entry: visits as (session, time) pairs; the session set follows from them.
inline RefererStat StatOf(const std::vector<std::pair<std::int32_t, std::int32_t>>& visits,
                          std::int32_t cookieSessions = 0) {
    RefererStat st;
    for (const auto& [session, time] : visits) {
        st.AddVisit(session, time);
        st.sessions.Add(session);
    }
    st.cookieSessions = cookieSessions;
    return st;
}

// Rows of a table in stored order, without their flag byte.
inline std::vector<std::vector<unsigned char>> StoredRows(const std::filesystem::path& store,
                                                          const std::string& table) {
    DBInterface db;
    std::vector<std::vector<unsigned char>> rows;
    if (db.openDatabase(store) < 0) return rows;
    FieldList fields;
    if (db.getFieldsFromTable(store, table, fields) == 0) {
        DBResultSet set(fields);
        if (db.select(store, table, set.getRecordSize(), set) == 0)
            for (bool ok = set.moveFirst(); ok; ok = set.moveNext())
                rows.emplace_back(set.getCurrentRecord(), set.getCurrentRecord() + set.getRecordSize());
    }
    db.closeDatabase(store);
    return rows;
}

inline bool StoreHas(const std::filesystem::path& store, const std::string& table) {
    DBInterface db;
    if (db.openDatabase(store) < 0) return false;
    const bool has = db.getTableStatus(store, table) == 0;
    db.closeDatabase(store);
    return has;
}

inline std::string TextAt(const std::vector<unsigned char>& row, int offset) {
    return reinterpret_cast<const char*>(row.data() + offset);
}
inline std::int32_t IntAt(const std::vector<unsigned char>& row, int offset) {
    return le::GetI32(row.data() + offset);
}

// The totals of a TABLES_TOTAL row, as texts.
inline std::vector<std::string> Totals(const std::filesystem::path& store, const std::string& table) {
    DBInterface db;
    std::vector<std::string> texts;
    if (db.openDatabase(store) < 0) return texts;
    if (auto t = ReadTableTotals(db, store, table)) texts = t->texts;
    db.closeDatabase(store);
    return texts;
}

// The engine over one pass of sessions, a store in a temporary folder and its document.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : doc(dir.path()), pass(Noon(2024, 3, 1)) {}

    ClickPathSession& AddSession(FixtureSession f = {}) {
        ClickPathSession& s = pass.Add(f);
        s.lastTrackingTime = s.lastHitTime;
        return s;
    }
    std::unique_ptr<ReportEngine> Engine(std::vector<ReportTask> tasks) {
        auto e = std::make_unique<ReportEngine>(doc, "Reports on Referers", Store());
        e->SetClickPathStore(ClickPathStoreFor(Store()));
        e->SetOutputFolder(dir.path());
        e->SetEntryTable(&pass.Root());
        e->SetReportTasks(tasks);
        return e;
    }
    void Run(std::vector<ReportTask> tasks) { Engine(std::move(tasks))->GenerateReports(nullptr); }
    std::filesystem::path Store() const { return dir / "General.db"; }
    // The layout of a report's table as the engine makes it.
    ResultTable Layout(int id) {
        auto e = Engine({});
        const auto& d = doc.definitions.at(id);
        std::vector<std::int32_t> codes;
        for (const auto& c : d.columns)
            if (c.fieldCode != kNoReportField) codes.push_back(c.fieldCode);
        return LayoutOf(*e, id, codes);
    }
    static ResultTable LayoutOf(ReportEngine& e, int id, const std::vector<std::int32_t>& codes) {
        return e.LayoutReportTable(id, codes);
    }
    // The offset of the first column of a code.
    static int OffsetOf(const ResultTable& t, int code) {
        for (const auto& c : t.columns)
            if (c.code == code) return c.offset;
        ADD_FAILURE() << "no column " << code;
        return 0;
    }

    ScriptedMessages messages;
    TempDir dir;
    EngineDocument doc;
    ReportPass pass;
    ReportFilterCondition noFilter;
};

} // namespace quarn::test
