#include "EngineFixture.h"

#include "platform/Error.h"

namespace quarn::test {
namespace {

// The suite is named after the engine; the engine itself is quarn::ReportEngine here.
class ReportEngine : public EngineTest {
protected:
    RefererStatMap phrases;
    void SetUp() override {
        AddSession({.start = 0});
        phrases.emplace("red shoes", StatOf({{0, pass.FirstTime()}}));
    }
    ReportTask Phrases() { return TaskOf(doc.definitions.at(19), kReportKindKeyRows, &phrases, &noFilter); }
};

TEST_F(ReportEngine, KindsOutsideTheBuildersAndSwitchedOffReportsWriteNothing) {
    ReportTask unknown = Phrases();
    unknown.kind = 8;
    unknown.reportId = 20; // a definition that exists, so only the kind decides
    ReportTask off = TaskOf(doc.definitions.at(21), kReportKindKeyRows, &phrases, &noFilter);
    doc.definitions.at(21).discard = true;
    ReportTask missing = Phrases();
    missing.reportId = 777;
    Run({unknown, off, missing, Phrases()});
    EXPECT_FALSE(StoreHas(Store(), "r_20"));
    EXPECT_FALSE(StoreHas(Store(), "r_21"));
    EXPECT_FALSE(StoreHas(Store(), "r_777"));
    ASSERT_EQ(StoredRows(Store(), "r_19").size(), 1u) << "the run goes on after them";
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ReportEngine, AFailingBuilderEndsItsReportAloneAndTheStoreCloses) {
    doc.definitions.at(18).columns.clear(); // a definition without columns cannot be built
    RefererStatMap wordSets;
    wordSets.emplace("red shoes", StatOf({{0, pass.FirstTime()}}));
    auto engine = Engine({TaskOf(doc.definitions.at(18), kReportKindKeyRows, &wordSets, &noFilter), Phrases()});
    engine->GenerateReports(nullptr);
    EXPECT_TRUE(messages.Saw("could not be generated"));
    EXPECT_FALSE(StoreHas(Store(), "r_18"));
    EXPECT_EQ(StoredRows(Store(), "r_19").size(), 1u);
    EXPECT_FALSE(engine->Store().isOpen(Store()));
}

TEST_F(ReportEngine, AStoreThatCannotBeCreatedStopsTheRunWithAClearError) {
    auto engine = std::make_unique<quarn::ReportEngine>(doc, "", dir / "missing" / "folder" / "General.db");
    engine->SetReportTasks({Phrases()});
    EXPECT_THROW(engine->GenerateReports(nullptr), QuarnError);
}

TEST_F(ReportEngine, CreateReportTableTypesEveryColumnAndNamesARange) {
    struct Case {
        std::vector<std::int32_t> codes;
        int rangeFirst, rangeLast;
        int result;
        std::vector<std::pair<int, int>> typeAndWidth; // after PRIMARY_KEY
        std::vector<std::string> names;                // "" : the catalogue's
    } cases[] = {
        {{66, 0, 81}, -1, -1, 255, {{FT_TEXT, 255}, {FT_NUMERIC, 4}, {FT_NUMERIC, 4}}, {"F_PHRASE", "", ""}},
        {{0, 81}, -1, -1, 0, {{FT_NUMERIC, 4}, {FT_NUMERIC, 4}}, {}},
        {{2, 100, 116, 200}, 1, 2, 255, {{FT_TEXT, 255}, {FT_NUMERIC, 4}, {FT_NUMERIC, 4}, {FT_NUMERIC_SHORT, 2}},
         {"", "ENGINE_A", "ENGINE_B", ""}},
        {{1, 0x2003}, -1, -1, 50, {{FT_TEXT, 50}, {FT_TEXT, 25}}, {"", "F_ACTION_3"}},
    };
    auto engine = Engine({});
    ASSERT_EQ(engine->Store().createDatabase(Store()), 0);
    ASSERT_EQ(engine->Store().openDatabase(Store()), 0);
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        engine->SetFieldCodes(&c.codes);
        ResultTable t;
        EXPECT_EQ(engine->CreateReportTable(id, t, c.rangeFirst, c.rangeLast, {"ENGINE_A", "ENGINE_B"}), c.result);
        FieldList stored;
        ASSERT_EQ(engine->Store().getFieldsFromTable(Store(), "r_" + std::to_string(id), stored), 0);
        ASSERT_EQ(stored.size(), c.typeAndWidth.size() + 1);
        int size = 4;
        for (std::size_t i = 0; i < c.typeAndWidth.size(); ++i) {
            EXPECT_EQ(stored[i + 1].type, c.typeAndWidth[i].first) << i;
            EXPECT_EQ(stored[i + 1].width, c.typeAndWidth[i].second) << i;
            if (i < c.names.size() && !c.names[i].empty()) {
                EXPECT_EQ(stored[i + 1].name, c.names[i]);
            }
            size += c.typeAndWidth[i].second;
        }
        EXPECT_EQ(t.recordSize, size);
        ++id;
    }
    engine->SetFieldCodes(nullptr);
    engine->Store().closeDatabase(Store());
}

TEST_F(ReportEngine, TablesTotalHoldsTheTotalTextAndItsFieldNumber) {
    auto engine = Engine({});
    ASSERT_EQ(engine->Store().createDatabase(Store()), 0);
    ASSERT_EQ(engine->Store().openDatabase(Store()), 0);
    ASSERT_TRUE(engine->WriteTablesTotal("r_19", {{2, false, 1234, 0.0}}));
    engine->Store().closeDatabase(Store());
    const auto rows = StoredRows(Store(), kTablesTotalTable);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(TextAt(rows[0], 4), "r_19");
    EXPECT_EQ(IntAt(rows[0], 24), 1);
    EXPECT_EQ(IntAt(rows[0], 28), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rows[0].data() + 48), 15), std::string("1234") + std::string(11, '\0'));
}

} // namespace
} // namespace quarn::test
