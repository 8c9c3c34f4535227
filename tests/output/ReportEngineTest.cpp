#include <climits>
#include <cstdio>

#include "AnalysisRun.h"
#include "EngineFixture.h"
#include "output/RecPerTimeConverter.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "reports/CumulativeMerge.h"
#include "store/LookupCaches.h"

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
    auto engine =
        Engine({TaskOf(doc.definitions.at(18), kReportKindKeyRows, &wordSets, &noFilter), Phrases()});
    engine->GenerateReports(nullptr);
    EXPECT_TRUE(messages.Saw("could not be generated"));
    EXPECT_FALSE(StoreHas(Store(), "r_18"));
    EXPECT_EQ(StoredRows(Store(), "r_19").size(), 1u);
    EXPECT_FALSE(engine->Store().isOpen(Store()));
}

// Tasks computed ahead on several threads leave what one thread leaves: the same tables and
// distribution numbers, dictionaries, visitor records and messages in the same order, also
// with failing tasks, a report that runs twice and a row filter (whose rows keep no records).
TEST_F(ReportEngine, TasksComputedAheadLeaveWhatOneThreadLeaves) {
    for (std::int32_t i = 1; i < 8; ++i)
        AddSession({.start = 60 * i, .pages = 1 + i % 3, .spider = i == 5});
    const std::int32_t t = pass.FirstTime();
    phrases.emplace("blue shoes", StatOf({{1, t + 60}, {2, t + 120}, {2, t + 130}, {6, t + 360}}));
    phrases.emplace("green hat", StatOf({{3, t + 180}, {5, t + 300}}));
    RefererStatMap words, pages;
    words.emplace("shoes", StatOf({{0, t}, {1, t + 60}, {2, t + 120}, {6, t + 360}}));
    words.emplace("hat", StatOf({{3, t + 180}, {4, t + 240}, {5, t + 300}}));
    pages.emplace("/index.html", StatOf({{0, t}, {4, t + 240}, {7, t + 420}}));
    struct Left {
        std::map<std::string, std::vector<std::vector<unsigned char>>> tables;
        std::map<std::string, std::string> files;
        std::vector<std::string> messages;
    };
    // prepared: the sessions' facts are taken ahead, as the scan has them taken beside the statistics.
    const auto runOn = [&](int threads, bool prepared = false) {
        TempDir folder;
        EngineDocument document(folder.path());
        document.threads = threads;
        document.definitions.at(21).columns.clear(); // cannot be built
        ReportFilterCondition noHat;
        noHat.AddCondition(kConditionExclude, "hat");
        const auto task = [&](int id, int kind, const RefererStatMap* source,
                              ReportFilterCondition* filter = nullptr) {
            return TaskOf(document.definitions.at(id), kind, source, filter ? filter : &noFilter);
        };
        const std::filesystem::path store = folder / "General.db";
        quarn::ReportEngine engine(document, "", store);
        engine.SetClickPathStore(ClickPathStoreFor(store));
        engine.SetOutputFolder(folder.path());
        engine.SetEntryTable(&pass.Root());
        engine.SetReportTasks({task(16, kReportKindKeyRowsPages, &pages),
                               task(21, kReportKindKeyRows, &words), task(19, kReportKindKeyRows, &phrases),
                               task(18, kReportKindKeyRows, &words, &noHat),
                               task(20, kReportKindKeyRows, &words), task(19, kReportKindKeyRows, &words)});
        messages.Clear();
        if (prepared) engine.PrepareSessions();
        engine.GenerateReports(nullptr);
        Left left;
        for (const std::string table : {"r_16", "r_18", "r_19", "r_20", "r_21", kDistributionTable})
            left.tables[table] = StoredRows(store, table);
        for (const std::string table : {"TABLE_SEARCH_PHRASES", "TABLE_WORD_SETS"})
            left.tables[table] = StoredRows(ClickPathStoreFor(store), table);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind("rUsrsRec_", 0) == 0)
                left.files[entry.path().filename().string()] = ReadFileBytes(entry.path());
        for (const auto& m : messages.shown())
            left.messages.push_back(m.text);
        return left;
    };
    const Left one = runOn(1), four = runOn(4), prepared = runOn(4, true);
    ASSERT_FALSE(one.tables.at(kDistributionTable).empty());
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_EQ(one.files.size(), 3u) << "16, 18 and 19 keep visitor records";
    // Of the words only "shoes" passes the filter of 18: its four visits are its records.
    const std::string& filtered = one.files.at("rUsrsRec_18.db");
    ASSERT_GE(filtered.size(), static_cast<std::size_t>(kVisitorRecordFileHead));
    EXPECT_EQ(le::GetI32(filtered.data()), 4);
    EXPECT_EQ(four.tables, one.tables);
    EXPECT_EQ(four.files, one.files);
    EXPECT_EQ(four.messages, one.messages);
    EXPECT_EQ(prepared.tables, one.tables);
    EXPECT_EQ(prepared.files, one.files);
    EXPECT_EQ(prepared.messages, one.messages);
}

// A visitor-record file committed beside the run that cannot replace its file is told as one
// thread tells it at the report's turn; the report's rows stay and the run goes on.
TEST_F(ReportEngine, AVisitorRecordFileThatCannotBeReplacedIsToldAsOnOneThread) {
    RefererStatMap words;
    words.emplace("shoes", StatOf({{0, pass.FirstTime()}}));
    // later: the commits are left to JoinWrites, which tells their failures.
    const auto runOn = [&](int threads, bool later = false) {
        TempDir folder;
        EngineDocument document(folder.path());
        document.threads = threads;
        // A folder in the file's place cannot be replaced by a file.
        std::filesystem::create_directories(folder / "rUsrsRec_19.db" / "inside");
        const std::filesystem::path store = folder / "General.db";
        quarn::ReportEngine engine(document, "", store);
        engine.SetClickPathStore(ClickPathStoreFor(store));
        engine.SetOutputFolder(folder.path());
        engine.SetEntryTable(&pass.Root());
        engine.SetReportTasks({TaskOf(document.definitions.at(19), kReportKindKeyRows, &phrases, &noFilter),
                               TaskOf(document.definitions.at(18), kReportKindKeyRows, &words, &noFilter)});
        messages.Clear();
        if (later) engine.JoinWritesLater();
        engine.GenerateReports(nullptr);
        if (later) {
            EXPECT_TRUE(messages.shown().empty()) << "told when joined";
            engine.JoinWrites();
        }
        EXPECT_EQ(StoredRows(store, "r_19").size(), 1u) << threads;
        EXPECT_EQ(StoredRows(store, "r_18").size(), 1u) << threads;
        EXPECT_TRUE(std::filesystem::is_directory(folder / "rUsrsRec_19.db" / "inside")) << threads;
        EXPECT_TRUE(std::filesystem::exists(folder / "rUsrsRec_18.db")) << threads;
        std::vector<std::string> shown;
        for (const auto& m : messages.shown())
            shown.push_back(m.text.substr(0, m.text.find(folder.path().string())));
        return shown;
    };
    const std::vector<std::string> one = runOn(1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0], "The visitor records of report 19 cannot be written to ");
    EXPECT_NE(one[1].find("could not be generated: The visitor records of r_19"), std::string::npos);
    EXPECT_EQ(runOn(4), one);
    EXPECT_EQ(runOn(4, true), one);
}

// A keyword optimiser that keeps what it is fed and whose file can be made unwritable.
class FedKeywords final : public ReportKeywordOptimizer {
  public:
    void SetupConversionTarget(const GlobalReportsDefinition&) override {}
    void SetSessionTable(EntryPage*) override {}
    void AccumulateSession(const std::string& phrase, const SessionSet& sessions) override {
        fed.emplace_back(phrase, sessions.Numbers());
    }
    void AccumulateRows(std::span<const RefererStatMap::value_type> rows, int) override {
        for (const auto& [phrase, stat] : rows)
            fed.emplace_back(std::string(phrase), stat.sessions.Numbers());
    }
    bool SaveDb() override {
        ++saves;
        return writable;
    }
    std::filesystem::path FilePath() const override { return "/results/KWOptimizer.db"; }

    std::vector<std::pair<std::string, std::vector<std::int32_t>>> fed;
    int saves = 0;
    bool writable = true;
};

// The phrase report feeds the optimiser every row in key order and saves its file; a file that
// cannot be written is told, at one thread and at four alike, and the rows stay written.
TEST_F(ReportEngine, TheKeywordOptimisersFileThatCannotBeWrittenIsTold) {
    phrases.emplace("blue shoes", StatOf({{0, pass.FirstTime()}}));
    for (const bool writable : {true, false})
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "writable " << writable << ", threads " << threads);
            TempDir folder;
            EngineDocument document(folder.path());
            document.threads = threads;
            FedKeywords keywords;
            keywords.writable = writable;
            document.keywords = &keywords;
            const std::filesystem::path store = folder / "General.db";
            quarn::ReportEngine engine(document, "", store);
            engine.SetClickPathStore(ClickPathStoreFor(store));
            engine.SetOutputFolder(folder.path());
            engine.SetEntryTable(&pass.Root());
            RefererStatMap words;
            words.emplace("shoes", StatOf({{0, pass.FirstTime()}}));
            engine.SetReportTasks(
                {TaskOf(document.definitions.at(19), kReportKindKeyRows, &phrases, &noFilter),
                 TaskOf(document.definitions.at(18), kReportKindKeyRows, &words, &noFilter)});
            messages.Clear();
            engine.GenerateReports(nullptr);
            EXPECT_EQ(StoredRows(store, "r_19").size(), 2u);
            EXPECT_EQ(StoredRows(store, "r_18").size(), 1u);
            ASSERT_EQ(keywords.fed.size(), 2u);
            EXPECT_EQ(keywords.fed[0].first, "blue shoes");
            EXPECT_EQ(keywords.fed[1].first, "red shoes");
            EXPECT_EQ(keywords.saves, 1);
            std::vector<std::string> shown;
            for (const auto& m : messages.shown())
                shown.push_back(m.text);
            if (writable) {
                EXPECT_TRUE(shown.empty());
                continue;
            }
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[0], "The keyword statistics cannot be written to /results/KWOptimizer.db.");
            EXPECT_NE(shown[1].find("could not be generated: The keyword statistics could not be written."),
                      std::string::npos);
        }
}

TEST(DistributionKey, IsTheKeyPrintfGives) {
    const std::int32_t values[] = {0,        1,         7,         42, 999, 1000,  9999999,
                                   10000000, 123456789, INT32_MAX, -1, -42, -1000, INT32_MIN};
    for (const std::int32_t id : values)
        for (const std::int32_t row : values) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "r%3.3ld-%7.7ld-%2.2d", static_cast<long>(id),
                          static_cast<long>(row), 0);
            char key[kDistributionKeyRoom];
            const std::size_t length = PutDistributionKey(key, id, row);
            EXPECT_EQ(std::string(key, length), expected) << id << " " << row;
            EXPECT_EQ(key[length], '\0');
        }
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
        {{2, 100, 116, 200},
         1,
         2,
         255,
         {{FT_TEXT, 255}, {FT_NUMERIC, 4}, {FT_NUMERIC, 4}, {FT_NUMERIC_SHORT, 2}},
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
        EXPECT_EQ(engine->CreateReportTable(id, t, c.rangeFirst, c.rangeLast, {"ENGINE_A", "ENGINE_B"}),
                  c.result);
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
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rows[0].data() + 48), 15),
              std::string("1234") + std::string(11, '\0'));
}

TEST_F(ReportEngine, ARunWritesTheSearchReportsAndNumbersTheSessionsPhrases) {
    AnalysisRun run;
    run.Analyse("a.log", Day(5, 1, "10.0.1"));
    const std::filesystem::path store = run.doc.runStorePath;
    const auto engines = run.RowsByKey(store, 1);
    ASSERT_EQ(engines.count("Google"), 1u) << (messages.shown().empty() ? "" : messages.shown()[0].text);
    EXPECT_EQ(IntAt(engines.at("Google"), 4 + 50), 3) << "three search visits";

    const auto phrases = run.RowsByKey(store, 19);
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(IntAt(phrases.at("blue shoes"), 4 + 255), 2);
    EXPECT_EQ(IntAt(phrases.at("red hat"), 4 + 255), 1);
    for (int id : {16, 18, 20, 21})
        EXPECT_FALSE(StoredRows(store, "r_" + std::to_string(id)).empty()) << id;

    // Every session of a phrase carries the phrase's number into the click-path store, and the
    // phrase's references lead to those sessions.
    std::map<std::string, std::int32_t> numbers;
    ReadNumberedTexts(ClickPathStoreFor(store), SearchPhrasesTable(false),
                      [&](std::int32_t n, std::string_view text) { numbers[std::string(text)] = n; });
    ASSERT_EQ(numbers.size(), 2u);
    const auto master = MasterPhrases(ClickPathStoreFor(store));
    const auto refs = ReadRefBlock(ClickPathRefsFile(store), 19);
    ASSERT_TRUE(refs.has_value());
    for (const auto& [key, row] : phrases) {
        SCOPED_TRACE(key);
        const auto& sessions = refs->at(IntAt(row, 0));
        EXPECT_EQ(sessions.size(), key == "blue shoes" ? 2u : 1u);
        for (std::int32_t s : sessions) {
            ASSERT_EQ(master.count(s), 1u) << "reference " << s;
            EXPECT_EQ(master.at(s), numbers.at(key));
        }
    }
    RecPerTimeConverter records(run.doc.ResultOrProjectFolder(), 0);
    records.SetReport(19);
    records.SetFieldTypes(run.doc.project.reportDefinitions.at(19).columns);
    ASSERT_EQ(records.LoadAndAggregate(0, INT32_MAX), 1);
    EXPECT_EQ(records.Keys().at("blue shoes").visitors, 2);
}

TEST_F(ReportEngine, ReferencesOfALaterCumulativeRunFindTheirSessions) {
    AnalysisRun run;
    run.TwoYearlyRuns(5, 1, 5, 2);
    const std::filesystem::path store = run.doc.runStorePath;
    const auto master = MasterPhrases(ClickPathStoreFor(store));
    ASSERT_EQ(master.size(), 8u) << "four visitors a run";
    const auto refs = ReadRefBlock(ClickPathRefsFile(store), 19);
    ASSERT_TRUE(refs.has_value());
    std::set<std::int32_t> referenced;
    for (const auto& [row, sessions] : *refs)
        referenced.insert(sessions.begin(), sessions.end());
    ASSERT_EQ(referenced.size(), 3u);
    for (std::int32_t s : referenced) {
        ASSERT_EQ(master.count(s), 1u) << "reference " << s;
        EXPECT_GE(s, 4) << "a session of the second run, numbered after the first run's four";
        EXPECT_NE(master.at(s), -1);
    }
}

TEST_F(ReportEngine, ATwoMonthMergeKeepsEveryRowsDistributionAndReferences) {
    AnalysisRun run;
    run.TwoYearlyRuns(5, 10, 6, 10);
    const std::filesystem::path shown = run.doc.cumulativeStorePath;
    const auto phrases = run.RowsByKey(shown, 19);
    ASSERT_EQ(phrases.count("blue shoes"), 1u) << (messages.shown().empty() ? "" : messages.shown()[0].text);
    const auto& row = phrases.at("blue shoes");
    EXPECT_EQ(IntAt(row, 4 + 255), 4) << "two visits a month";
    const std::int32_t number = IntAt(row, 0);

    // The row's distribution: its sessions of both months under its merged number.
    char key[32];
    std::snprintf(key, sizeof key, "r019-%7.7d-00", number);
    std::int32_t users = 0;
    for (const auto& record : StoredRows(shown, kDistributionTable))
        if (TextAt(record, 4) == key) users += IntAt(record, 24);
    EXPECT_EQ(users, 4);
    std::int64_t pagesSum = 0, usersSum = 0;
    for (const auto& record : StoredRows(shown, kDistributionTable))
        if (TextAt(record, 4).rfind("r019-", 0) == 0) {
            pagesSum += IntAt(record, 20);
            usersSum += IntAt(record, 24);
        }
    EXPECT_EQ(Totals(shown, "r_19_table_avg"),
              (std::vector<std::string>{std::to_string(pagesSum), std::to_string(usersSum)}))
        << "the sums follow the merged records";

    const auto refs = ReadRefBlock(CumulativeRefsFile(shown), 19);
    ASSERT_TRUE(refs.has_value());
    ASSERT_EQ(refs->count(number), 1u);
    const auto& sessions = refs->at(number);
    EXPECT_EQ(sessions.size(), 4u);
    const auto master = MasterPhrases(ClickPathStoreFor(run.doc.runStorePath));
    std::set<std::int32_t> phraseNumbers;
    for (std::int32_t s : sessions) {
        ASSERT_EQ(master.count(s), 1u) << "reference " << s;
        phraseNumbers.insert(master.at(s));
    }
    EXPECT_EQ(phraseNumbers.size(), 1u) << "both months' sessions carry the phrase's one number";
}

} // namespace
} // namespace quarn::test
