// The one-level referrer reports whose rows are the keys of one statistics map: pages reached
// from outside, search phrases, words, word sets and external referrers. Reports 16, 18, 19
// and 21 also write each row's click-path references and the visitor records of the date
// window; 18 and 19 number their keys in the click-path store's dictionaries and give every
// session of a row that number.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "goals/ActionDef.h"
#include "goals/ActionResult.h"
#include "goals/ActionType.h"
#include "goals/ReportFilterCondition.h"
#include "output/CellTexts.h"
#include "output/EngineReport.h"
#include "output/GoalCounting.h"
#include "output/RecPerTimeConverter.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/Prefetch.h"
#include "reports/AheadTasks.h"
#include "reports/ClickPathRefs.h"
#include "reports/ReportSessionView.h"
#include "reports/ValueStats.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/LookupCaches.h"
#include "store/ReportFieldCode.h"
#include "util/PhraseWords.h"
#include "util/WorkBeside.h"
#include "visitors/CookieManager.h"
#include "visitors/RunDictionaryLoads.h"

namespace quarn {

namespace {

constexpr int kPriceCellText = 10;
constexpr std::size_t kKeysAhead = 8;

// The key code of a report's visitor records.
int VisitorRecordType(std::int32_t id) {
    switch (id) {
    case 18:
        return 3;
    case 19:
        return 66;
    case 16:
        return 2;
    default:
        return 4;
    }
}

// Asks for what the rows just ahead of the current one read: the sessions of a row are scattered
// over the facts table and each read would otherwise wait on memory. A few dozen sessions are
// asked for ahead, over as many rows as that takes (most rows have a session or two), and the
// session lists of the rows after those.
class RowsAhead {
  public:
    explicit RowsAhead(std::size_t rows) : rows_(rows) {}
    // Before row `at` is read. sessions(row): how many sessions it lists; askList(row) and
    // askSessions(row) ask for its list and for its sessions' facts.
    template <class Sessions, class AskList, class AskSessions>
    void Before(std::size_t at, const Sessions& sessions, const AskList& askList,
                const AskSessions& askSessions) {
        while (ahead_ < rows_ && (ahead_ <= at || asked_ < met_ + kSessionsAhead)) {
            if (ahead_ + kListsAhead < rows_) askList(ahead_ + kListsAhead);
            askSessions(ahead_);
            asked_ += sessions(ahead_);
            ++ahead_;
        }
        met_ += sessions(at);
    }

  private:
    static constexpr std::size_t kSessionsAhead = 48, kListsAhead = 8;
    std::size_t rows_, ahead_ = 0, asked_ = 0, met_ = 0;
};

// One goal column of a key-row report: its goal, whether it counts first visits only (type
// 17) and, for a cumulative column, the date window of its goal (-1: open on that side).
struct GoalColumn {
    std::int32_t id = 0;
    bool comingBack = false;
    bool windowed = false;
    std::int32_t from = -1, to = -1;
};

} // namespace

// The build of one key-row report: every row, distribution record, reference, visitor record
// and dictionary entry is computed first; then they are written in one go.
class KeyRowBuilder final : public EngineTaskOutput {
  public:
    KeyRowBuilder(ReportEngine& engine, const EngineTaskContext& task, const RefererStatMap& source,
                  std::int32_t reportId, const GlobalReportsDefinition& definition)
        : e_(engine), task_(task), source_(source), id_(reportId), def_(definition),
          refs_(KeyRowsWriteReferences(reportId)) {}

    void Build();
    void Write(ReportEngine&) override { Write(); }
    void Write();
    bool StillWorking() const override { return recordingBeside_; }
    // After Write, while the records are still made: the rows' room goes.
    void ReleaseRows();

  private:
    void SetUpGoals();
    void SetUpDictionary();
    // The visitor records of rows, made one row after the other into one converter: a
    // session's first visit of a row is the one that finds its bit clear.
    struct RecordMaker {
        RecPerTimeConverter& out;
        std::vector<std::uint64_t> metInRow; // a bit per session number, cleared after each row
        std::vector<RefererVisit> sortedVisits;
    };
    void AddVisitorRecords(RecordMaker& maker, std::string_view key, const RefererStat& st) const;
    // Every visitor record of the rows, in their order; in stretches side by side when they
    // are many and threads are to spare.
    void MakeVisitorRecords(const std::vector<const RefererStatMap::value_type*>& entries);
    // The row's dictionary number (reports 18 and 19).
    std::int32_t DictionaryNumber(std::string_view key);
    void PutPrice(unsigned char* cell, std::string_view key) const;

    ReportEngine& e_;
    const EngineTaskContext task_;
    const RefererStatMap& source_;
    std::int32_t id_;
    const GlobalReportsDefinition& def_;
    bool refs_;
    EngineReport report_;
    ResultTable& table_ = report_.table;
    CookieManager* cookies_ = nullptr;
    std::vector<GoalColumn> goals_;
    std::vector<std::int32_t> goalIds_;
    bool anyWindow_ = false;
    std::unique_ptr<RecPerTimeConverter>& converter_ = report_.visitorRecords;
    // A row's pages per session: each value as met, and how often each occurs, ascending.
    struct RowPages {
        std::vector<std::int32_t> values;
        std::vector<std::pair<std::int32_t, std::int32_t>> frequencies;
        std::int32_t count = 0, total = 0;
        void Clear() {
            values.clear();
            count = total = 0;
        }
        void Add(std::int32_t v) {
            values.push_back(v);
            total += v;
            ++count;
        }
        const std::vector<std::pair<std::int32_t, std::int32_t>>& Frequencies() {
            std::sort(values.begin(), values.end());
            frequencies.clear();
            for (std::size_t i = 0; i < values.size(); ++i)
                if (i == 0 || values[i] != values[i - 1])
                    frequencies.emplace_back(values[i], 1);
                else
                    ++frequencies.back().second;
            return frequencies;
        }
    };
    // The rows' pages share one room: a map of the values per row was most of a row's cost.
    RowPages rowPages_;
    CellTexts texts_;
    // The rows as they wait for their turn (made when written, see Fill): the reports computed
    // ahead wait together, and a row is mostly its key, which the map holds anyway, and text
    // cells of which the rows share a few hundred. So a row keeps its map entry, its pages
    // numbers and, per text cell, the number of its bytes among the column's distinct ones.
    struct RowPlan {
        const RefererStatMap::value_type* entry;
        std::int32_t pagesTotal, pagesCount;
    };
    struct TextColumn {
        std::size_t column; // in table_.columns
        std::size_t span;   // the bytes its cell's writer puts
        std::unordered_map<std::string, std::uint32_t> numbers;
        std::vector<std::string> cells;
    };
    void KeepTextCell(TextColumn& text, const unsigned char* cell);
    void Fill(std::size_t first, std::size_t count, unsigned char* dst, std::size_t stride) const;
    std::vector<RowPlan> plans_;
    std::vector<TextColumn> textColumns_;
    std::vector<std::uint32_t> textCells_; // textColumns_.size() per row
    std::vector<unsigned char> goalCells_; // goalBytes_ per row
    std::size_t goalBytes_ = 0;
    // Dictionary rows this report adds and the numbers its sessions get.
    std::unique_ptr<TextDictionary> localDictionary_;
    TextDictionary* dictionary_ = nullptr;
    // The texts are views of the map's keys, which outlive the report's write.
    std::vector<NumberedText> dictionaryRows_;
    // By session number: the number of the last row that holds the session (-1: none).
    std::vector<std::int32_t> sessionNumbers_;
    std::int32_t counter_ = -1;
    std::size_t dictionaryRoom_ = 254;
    // The rows' map entries in key order, which the visitor records read too.
    std::vector<const RefererStatMap::value_type*> entries_;
    // The records are made into this converter; with threads they go on beside the run past the
    // rows' turn (StillWorking), their file committed once they are made.
    RecPerTimeConverter* records_ = nullptr;
    bool optimizerSaved_ = false; // report 19: the keyword optimiser's file written once fed
    WorkBeside recording_;
    bool recordingBeside_ = false;
};

void KeyRowBuilder::SetUpGoals() {
    for (const FieldReportsDefinition& c : def_.columns) {
        if (!IsGoalFieldCode(c.fieldCode)) continue;
        GoalColumn g;
        g.id = GoalIdOfCode(c.fieldCode);
        const ActionDef* goal = e_.doc_.Goal(g.id);
        if (goal && goal->evaluator) g.comingBack = goal->evaluator->Type() == kActionComingBack;
        if (IsCumulativeGoalFieldCode(c.fieldCode) && goal) {
            g.windowed = true;
            g.from = goal->date1;
            g.to = goal->date2;
            anyWindow_ = true;
        }
        goals_.push_back(g);
        goalIds_.push_back(g.id);
    }
}

void KeyRowBuilder::SetUpDictionary() {
    if (id_ != 18 && id_ != 19) return;
    const bool wide = e_.doc_.WideText();
    dictionaryRoom_ = wide ? 508 : 254;
    // The engine read the dictionary before the task started (PrepareDictionary).
    if (cookies_) {
        dictionary_ = id_ == 19 ? &cookies_->SearchPhrases() : &cookies_->WordSets();
    } else {
        localDictionary_ = std::move(e_.localDictionaries_[id_ == 19 ? 1 : 0]);
        if (!localDictionary_) localDictionary_ = std::make_unique<TextDictionary>();
        dictionary_ = localDictionary_.get();
    }
    counter_ = id_ == 19 ? e_.phraseCounter_ : e_.wordSetCounter_;
    dictionaryRows_.reserve(source_.size());
}

std::int32_t KeyRowBuilder::DictionaryNumber(std::string_view key) {
    // The dictionary keeps texts of its field's width: a longer key is known by its cut text,
    // so that it keeps its number from run to run.
    const std::string_view text = key.substr(0, dictionaryRoom_);
    if (id_ == 19) {
        const std::int32_t known = dictionary_->Find(text);
        if (known != -1) return known;
    }
    const std::int32_t number = ++counter_;
    if (id_ == 19) dictionary_->Insert(text, number); // word sets are numbered anew each run
    dictionaryRows_.push_back({number, text});
    return number;
}

void KeyRowBuilder::PutPrice(unsigned char* cell, std::string_view key) const {
    const RunPriceMap* prices = e_.doc_.KeywordPrices();
    const RunPrice* found = nullptr;
    if (prices && !prices->empty()) {
        auto it = prices->find(std::string(key));
        if (it != prices->end()) {
            found = &it->second;
        } else {
            std::vector<std::string> sets;
            BuildWordSets(key, sets);
            for (const std::string& set : sets) {
                auto s = prices->find(set);
                if (s != prices->end()) {
                    found = &s->second;
                    break;
                }
            }
        }
    }
    char text[64];
    if (found)
        std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(found->price));
    else
        std::snprintf(text, sizeof text, "        ?");
    PutTextCell(cell, kPriceCellText, text);
}

void KeyRowBuilder::AddVisitorRecords(RecordMaker& maker, std::string_view key, const RefererStat& st) const {
    // The scan meets the visits nearly always in time order: they are sorted only when not.
    const auto byTime = [](const RefererVisit& a, const RefererVisit& b) { return a.time < b.time; };
    const std::vector<RefererVisit>* visits = &st.visits;
    if (!std::is_sorted(st.visits.begin(), st.visits.end(), byTime)) {
        maker.sortedVisits = st.visits;
        std::stable_sort(maker.sortedVisits.begin(), maker.sortedVisits.end(), byTime);
        visits = &maker.sortedVisits;
    }
    const int type = VisitorRecordType(id_);
    RecPerTimeConverter& out = maker.out;
    // A long row asks for its own visits' facts ahead too (the caller asks only for a few rows).
    constexpr std::size_t kAhead = 16;
    const std::size_t count = visits->size();
    for (std::size_t i = 0; i < count; ++i) {
        if (count > kAhead && i + kAhead < count) e_.facts_.Prefetch((*visits)[i + kAhead].session);
        const RefererVisit& v = (*visits)[i];
        const SessionFacts* facts = e_.Facts(v.session);
        if (!facts) continue;
        std::uint64_t& word = maker.metInRow[static_cast<std::size_t>(v.session) / 64];
        const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::size_t>(v.session) % 64);
        const bool first = (word & bit) == 0;
        word |= bit;
        out.SetTime(v.time);
        out.SetVisitor(e_.SessionReference(v.session), v.session);
        out.SetKeyText(type, key);
        out.FillValues(*facts, first);
        out.CommitRecord();
    }
    for (const RefererVisit& v : *visits)
        if (e_.Facts(v.session)) maker.metInRow[static_cast<std::size_t>(v.session) / 64] = 0;
}

namespace {

// Visitor records are made in stretches of about this many: a stretch writes them at its place
// in the file, so one long report's records need not be made one after the other.
constexpr std::size_t kRecordsPerStretch = 64 << 10;

} // namespace

void KeyRowBuilder::MakeVisitorRecords(const std::vector<const RefererStatMap::value_type*>& entries) {
    // The rows that pass the filter and how many records each makes: one per visit of a
    // session the table has.
    const ReportFilterCondition* filter = task_.rowFilter;
    std::vector<const RefererStatMap::value_type*> rows;
    std::vector<std::size_t> counts;
    rows.reserve(entries.size());
    counts.reserve(entries.size());
    std::size_t total = 0;
    for (const auto* entry : entries) {
        if (filter && !(filter->MatchesString(entry->first) && filter->MatchesInt(entry->second.visitCount)))
            continue;
        std::size_t n = 0;
        for (const RefererVisit& v : entry->second.visits)
            n += e_.Facts(v.session) != nullptr ? 1 : 0;
        rows.push_back(entry);
        counts.push_back(n);
        total += n;
    }
    const std::int32_t last = e_.entryTable_ ? e_.entryTable_->GetLastEntryIndex() : -1;
    const auto make = [&](RecPerTimeConverter& out, std::size_t begin, std::size_t end) {
        RecordMaker maker{
            out, std::vector<std::uint64_t>(static_cast<std::size_t>(last + 1) / 64 + 1, 0), {}};
        std::size_t records = 0;
        for (std::size_t r = begin; r < end; ++r)
            records += counts[r];
        out.ReserveRecords(records);
        // A record reads its session's facts as a row does.
        RowsAhead ahead(end - begin);
        const auto visitsOf = [&](std::size_t at) -> const std::vector<RefererVisit>& {
            return rows[begin + at]->second.visits;
        };
        for (std::size_t at = 0; at < end - begin; ++at) {
            ahead.Before(
                at, [&](std::size_t row) { return visitsOf(row).size(); },
                [&](std::size_t row) { PrefetchLine(visitsOf(row).data()); },
                [&](std::size_t row) {
                    for (const RefererVisit& v : visitsOf(row))
                        e_.facts_.Prefetch(v.session);
                });
            AddVisitorRecords(maker, rows[begin + at]->first, rows[begin + at]->second);
        }
    };
    const int most = std::max(1, e_.threads_ / 2);
    const int stretches =
        e_.threads_ > 1
            ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(most),
                                                     (total + kRecordsPerStretch - 1) / kRecordsPerStretch))
            : 1;
    if (stretches < 2) {
        make(*records_, 0, rows.size());
        return;
    }
    const std::vector<std::size_t> ends = StretchEnds(counts, stretches);
    // Each stretch's first record in the run: those of the stretches before it.
    std::vector<std::int32_t> firsts(ends.size(), 0);
    std::size_t before = 0;
    for (std::size_t k = 0, r = 0; k < ends.size(); ++k) {
        firsts[k] = static_cast<std::int32_t>(before);
        for (; r < ends[k]; ++r)
            before += counts[r];
    }
    std::vector<char> ok(ends.size(), 1);
    RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
        RecPerTimeConverter part = records_->Stretch(firsts[k]);
        make(part, begin, end);
        ok[k] = part.EndStretch() ? 1 : 0;
    });
    records_->StretchesEnded(static_cast<std::int32_t>(total),
                             std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; }));
}

void KeyRowBuilder::KeepTextCell(TextColumn& text, const unsigned char* cell) {
    std::string bytes(reinterpret_cast<const char*>(cell), text.span);
    auto [it, added] =
        text.numbers.try_emplace(std::move(bytes), static_cast<std::uint32_t>(text.cells.size()));
    if (added) text.cells.push_back(it->first);
    textCells_.push_back(it->second);
}

void KeyRowBuilder::Fill(std::size_t first, std::size_t count, unsigned char* dst, std::size_t stride) const {
    const std::size_t texts = textColumns_.size();
    for (std::size_t r = first; r < first + count; ++r, dst += stride) {
        // The keys lie all over the map's text room: they are asked for ahead.
        if (r + kKeysAhead < plans_.size()) PrefetchLine(plans_[r + kKeysAhead].entry->first.data());
        const RowPlan& plan = plans_[r];
        const RefererStat& st = plan.entry->second;
        le::PutI32(dst, static_cast<std::int32_t>(r + 1));
        PutTextCell(dst + table_.columns[0].offset, table_.keyWidth, plan.entry->first);
        // Every cell in column order, as the row was put.
        const unsigned char* goal = goalCells_.data() + r * goalBytes_;
        std::size_t text = 0;
        for (std::size_t c = 1; c < table_.columns.size(); ++c) {
            const ResultTable::Column& col = table_.columns[c];
            unsigned char* cell = dst + col.offset;
            if (text < texts && textColumns_[text].column == c) {
                const TextColumn& t = textColumns_[text];
                const std::string& bytes = t.cells[textCells_[r * texts + text]];
                std::memcpy(cell, bytes.data(), bytes.size());
                ++text;
                if (col.code == kCodeAvgPages) {
                    le::PutI32(cell + 12, plan.pagesTotal);
                    le::PutI32(cell + 16, plan.pagesCount);
                }
                continue;
            }
            if (IsGoalFieldCode(col.code)) {
                std::memcpy(cell, goal, static_cast<std::size_t>(col.width));
                goal += col.width;
            } else if (col.code >= kCodeFirstRank && col.code <= kCodeLastRank) {
                le::PutI16(cell, -1);
            } else if (col.code == kCodeVisits) {
                le::PutI32(cell, st.visitCount);
            } else if (col.code == kCodeSessions) {
                le::PutI32(cell, static_cast<std::int32_t>(st.sessions.Size()));
            }
        }
    }
}

void KeyRowBuilder::Build() {
    e_.BeginReport(task_, id_, report_);
    cookies_ = e_.Cookies();
    SetUpDictionary();
    // The map holds its keys in byte order, the rows' order.
    std::vector<const RefererStatMap::value_type*>& entries = entries_;
    entries.reserve(source_.size());
    for (const auto& entry : source_)
        entries.push_back(&entry);
    // The keyword optimiser takes every phrase in key order and shares nothing with the rows:
    // with threads to spare it is fed beside them.
    WorkBeside feeding;
    if (ReportKeywordOptimizer* optimizer = id_ == 19 ? e_.doc_.KeywordOptimizer() : nullptr) {
        const auto feed = [this, optimizer] {
            optimizer->SetupConversionTarget(def_);
            optimizer->SetSessionTable(e_.entryTable_);
            // Half the report threads: the other tasks compute beside, and on a busy machine two
            // stretches already end the feed as soon as four do.
            optimizer->AccumulateRows(
                std::span<const RefererStatMap::value_type>(source_.begin(), source_.end()),
                std::max(1, e_.threads_ / 2));
            // Fed: its file is written now and its phrases go before the rows' turn, where the
            // run holds the most; a failure is told at the turn.
            try {
                optimizerSaved_ = optimizer->SaveDb();
            } catch (...) {
                optimizerSaved_ = false;
            }
        };
        if (e_.threads_ > 1)
            feeding.Start(feed);
        else
            feed();
    }
    SetUpGoals();
    if (id_ == 18 || id_ == 19) {
        const std::int32_t last = e_.entryTable_ ? e_.entryTable_->GetLastEntryIndex() : -1;
        sessionNumbers_.assign(static_cast<std::size_t>(last + 1), -1);
    }
    if (refs_) {
        converter_ = std::make_unique<RecPerTimeConverter>(e_.doc_.ResultFolder(), e_.doc_.ProjectType());
        converter_->SetFieldTypes(def_.columns);
        converter_->SetReport(id_);
        converter_->SetManagers(cookies_, e_.authUsersManager_);
        converter_->ComputeRecordSize();
        converter_->NewRecordBuffer();
        converter_->StreamRecordFile();
    }
    const ReportFilterCondition* filter = task_.rowFilter;
    const int goalCount = static_cast<int>(goals_.size());
    std::vector<std::int64_t> columnTotals(table_.columns.size(), 0);
    for (std::size_t c = 1; c < table_.columns.size(); ++c) {
        const ResultTable::Column& col = table_.columns[c];
        std::size_t span = 0;
        switch (col.code) {
        case kCodePrice:
            span = kPriceCellText;
            break;
        case kCodeCookies:
        case kCodeReturning:
        case kCodePaidSearch:
            span = 11; // CellTexts::PutShare: the text, its zero and the whole
            break;
        case kCodeAvgTime:
            span = static_cast<std::size_t>(std::clamp(col.width, 0, 10));
            break;
        case kCodeAvgPages:
            if (task_.hasAvgPagesColumn) span = 10;
            break;
        default:
            if (IsGoalFieldCode(col.code)) goalBytes_ += static_cast<std::size_t>(col.width);
            break;
        }
        // A writer never puts bytes past the row's end.
        span = std::min(span, static_cast<std::size_t>(std::max(0, table_.recordSize - col.offset)));
        if (span != 0) textColumns_.push_back({c, span, {}, {}});
    }
    std::vector<unsigned char> scratch(static_cast<std::size_t>(table_.recordSize) + 32, 0);
    plans_.reserve(entries.size());
    textCells_.reserve(entries.size() * textColumns_.size());
    goalCells_.reserve(entries.size() * goalBytes_);
    report_.writeReferences = refs_;
    report_.referencesId = id_;
    report_.writeTotals = true;
    report_.writeDistributionTotals = true;

    // The visitor records share nothing with the cells: with threads to spare they are made
    // and their file completed beside the rows, and past their turn (Write).
    if (converter_) {
        records_ = converter_.get();
        const auto record = [this] {
            MakeVisitorRecords(entries_);
            // The file is written while the report computes; its commit only moves it in place.
            records_->PrepareRecordFile();
            if (e_.threads_ > 1) records_->FlushBeside();
        };
        // Past the turn only while they read nothing of the sessions but their facts: a goal
        // column's conversions read the sessions, which the display-network report changes once
        // the rows are computed.
        recordingBeside_ = e_.threads_ > 1 && goalIds_.empty();
        if (e_.threads_ > 1)
            recording_.Start(record);
        else
            record();
    }
    std::int32_t number = 1;
    std::vector<std::int32_t> references;
    RowsAhead ahead(entries.size());
    const auto sessionsOf = [&entries](std::size_t row) -> const SessionSet& {
        return entries[row]->second.sessions;
    };
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const auto* entry = entries[at];
        ahead.Before(
            at, [&](std::size_t row) { return sessionsOf(row).Size(); },
            [&](std::size_t row) { PrefetchLine(sessionsOf(row).Numbers().data()); },
            [&](std::size_t row) {
                for (std::int32_t n : sessionsOf(row))
                    e_.facts_.Prefetch(n);
            });
        const std::string_view key = entry->first;
        const RefererStat& st = entry->second;
        if (filter && (!filter->MatchesString(key) || !filter->MatchesInt(st.visitCount))) continue;

        // One walk over the row's sessions gathers every count of its cells.
        RowPages& pages = rowPages_;
        pages.Clear();
        std::int32_t excluded = 0, kept = 0, keptPages = 0, returning = 0, paid = 0, timed = 0;
        std::int64_t timeSum = 0;
        ActionResult goals(goalCount);
        goals.SetManagers(cookies_, e_.authUsersManager_);
        std::vector<std::int32_t> firstTimers(goals_.size(), 0), inWindow(goals_.size(), 0);
        references.clear();
        for (std::int32_t n : st.sessions) {
            const SessionFacts* s = e_.Facts(n);
            if (!s) continue;
            const bool out = s->excluded;
            references.push_back(out ? -1 : e_.SessionReference(n));
            if (s->returning) ++returning;
            if (s->paid) ++paid;
            if (out) {
                ++excluded;
                continue;
            }
            ++kept;
            if (task_.hasAvgPagesColumn) {
                keptPages += s->pages;
                pages.Add(s->pages);
            }
            if (s->duration >= 1) {
                timeSum += s->duration;
                ++timed;
            }
            if (goalCount == 0) continue;
            const ClickPathSession& session = *s->entry->GetSession();
            GoalSessionInfo info;
            if (session.cookieRecorded) info.identityCookie = session.IdentityCookie();
            info.userName = session.UserName();
            info.firstHitTime = s->firstHit;
            for (int k = 0; k < goalCount; ++k) {
                const GoalColumn& g = goals_[static_cast<std::size_t>(k)];
                const bool within =
                    !anyWindow_ || !g.windowed ||
                    ((g.from == -1 || s->firstHit >= g.from) && (g.to == -1 || s->lastHit <= g.to));
                if (!s->returning) ++firstTimers[static_cast<std::size_t>(k)];
                if (!within) continue;
                ++inWindow[static_cast<std::size_t>(k)];
                for (const auto& clone : s->entry->GoalClones())
                    if (clone && clone->Id() == g.id) goals.AddAction(k, *clone, &info);
            }
        }
        if (task_.hasAvgPagesColumn) {
            // An excluded session counts with the row's mean page count, so that it weighs in
            // the distribution without its own (robot) pages.
            for (std::int32_t i = 0; i < excluded; ++i)
                pages.Add(kept ? keptPages / kept : 1);
            if (kept + excluded == 0) continue; // a row without sessions has no average
        }
        for (int k = 0; k < goalCount; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            if (goals_[i].comingBack)
                goals.SetDenominator(k, firstTimers[i]);
            else if (inWindow[i] != 0)
                goals.SetDenominator(k, inWindow[i]);
        }
        if (refs_) report_.AddReferences(number, references);

        if (id_ == 18 || id_ == 19) {
            const std::int32_t n = DictionaryNumber(key);
            for (std::int32_t s : st.sessions)
                if (e_.Facts(s)) sessionNumbers_[static_cast<std::size_t>(s)] = n;
        }
        const std::int32_t sessions = static_cast<std::int32_t>(st.sessions.Size());
        // The text and goal cells are put as the row would hold them, then kept by number.
        std::fill(scratch.begin(), scratch.end(), 0);
        std::size_t goal = 0;
        for (std::size_t c = 1; c < table_.columns.size(); ++c) {
            const ResultTable::Column& col = table_.columns[c];
            unsigned char* cell = scratch.data() + col.offset;
            const int code = col.code;
            if (IsGoalFieldCode(code)) {
                ReportEngine::PutRowGoalCell(cell, goals, static_cast<int>(goal++));
                goalCells_.insert(goalCells_.end(), cell, cell + col.width);
                continue;
            }
            switch (code) {
            case kCodeVisits:
                columnTotals[c] += st.visitCount;
                break;
            case kCodeSessions:
                columnTotals[c] += sessions;
                break;
            case kCodePrice:
                PutPrice(cell, key);
                break;
            case kCodeCookies:
                texts_.PutShare(cell, st.cookieSessions, sessions);
                break;
            case kCodeReturning:
                texts_.PutShare(cell, returning, sessions);
                break;
            case kCodePaidSearch:
                texts_.PutShare(cell, paid, sessions);
                break;
            case kCodeAvgTime:
                PutAverageTimeCell(cell, col.width, timeSum, timed);
                break;
            case kCodeAvgPages:
                if (task_.hasAvgPagesColumn) {
                    PutTextCell(cell, 10, texts_.Average(pages.total, pages.count));
                    e_.AddDistribution(report_, id_, number, pages.Frequencies());
                }
                break;
            default:
                break; // a column without a rule keeps its zeroed cell
            }
        }
        for (TextColumn& text : textColumns_)
            KeepTextCell(text, scratch.data() + table_.columns[text.column].offset);
        plans_.push_back({entry, pages.total, pages.count});
        ++number;
    }
    for (std::size_t c = 1; c < table_.columns.size(); ++c)
        if (table_.columns[c].code == kCodeVisits || table_.columns[c].code == kCodeSessions)
            report_.totals.push_back({table_.columns[c].field, false, columnTotals[c], 0.0});
    report_.madeRowCount = plans_.size();
    report_.madeRows = [this](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
        Fill(first, n, dst, stride);
    };
    if (!recordingBeside_) recording_.Finish();
    feeding.Finish();
}

void KeyRowBuilder::Write() {
    // The visitor records go last: they are written after the dictionary and the numbers.
    std::unique_ptr<RecPerTimeConverter> records = std::move(report_.visitorRecords);
    e_.WriteReport(report_);
    if (id_ == 18 || id_ == 19) {
        if (!dictionaryRows_.empty()) {
            DBInterface& clp = e_.store2_;
            const StorePath& clpPath = e_.clickPathStorePath_;
            std::error_code ec;
            if (!std::filesystem::exists(clpPath, ec) && clp.createDatabase(clpPath) != 0)
                throw QuarnError("The click-path store " + clpPath.string() + " cannot be created.");
            if (clp.openDatabase(clpPath) < 0)
                throw QuarnError("The click-path store " + clpPath.string() + " cannot be opened.");
            const bool wide = e_.doc_.WideText();
            const int appended =
                AppendNumberedTexts(clp, clpPath, id_ == 19 ? SearchPhrasesTable(wide) : WordSetsTable(wide),
                                    dictionaryRows_, dictionaryRows_.front().number);
            clp.closeDatabase(clpPath);
            if (appended != 0)
                throw QuarnError("The dictionary of " + table_.name + " could not be written.");
        }
        (id_ == 19 ? e_.phraseCounter_ : e_.wordSetCounter_) = counter_;
        for (std::size_t s = 0; s < sessionNumbers_.size(); ++s) {
            const std::int32_t n = sessionNumbers_[s];
            if (n < 0) continue;
            ClickPathSession& session = *e_.Facts(static_cast<std::int32_t>(s))->entry->GetSession();
            (id_ == 19 ? session.searchPhraseNumber : session.wordSetNumber) = n;
        }
    }
    if (id_ == 19)
        if (ReportKeywordOptimizer* optimizer = e_.doc_.KeywordOptimizer())
            e_.WriteAside(
                [saved = optimizerSaved_] { return saved; },
                {"The keyword statistics cannot be written to " + optimizer->FilePath().string() + ".",
                 "The report \"" + e_.writingTitle_ +
                     "\" could not be generated: The keyword statistics could not be written."});
    if (records) {
        if (recordingBeside_) {
            // Still being made: their file is committed once they are, beside the next reports.
            e_.CommitRecordsAside(std::move(records), table_.name, [this] { recording_.Finish(); });
            ReleaseRows();
            return;
        }
        e_.figures_.visitorRecords += records->CommittedRecords();
        if (!e_.CommitRecordsAside(std::move(records), table_.name))
            throw QuarnError("The visitor records of " + table_.name + " could not be written.");
    }
}

void KeyRowBuilder::ReleaseRows() {
    // Written: only what the records read stays until they are made.
    EngineReport written;
    written.table = std::move(report_.table);
    report_ = std::move(written);
    std::vector<RowPlan>().swap(plans_);
    std::vector<TextColumn>().swap(textColumns_);
    std::vector<std::uint32_t>().swap(textCells_);
    std::vector<unsigned char>().swap(goalCells_);
    std::vector<NumberedText>().swap(dictionaryRows_);
    std::vector<std::int32_t>().swap(sessionNumbers_);
    rowPages_ = RowPages();
}

std::unique_ptr<EngineTaskOutput>
ReportEngine::doReport1(const EngineTaskContext& task, const RefererStatMap* source, std::int32_t reportId) {
    const GlobalReportsDefinition* definition = doc_.ReportDefinition(reportId);
    if (!definition || !source) return nullptr;
    auto builder = std::make_unique<KeyRowBuilder>(*this, task, *source, reportId, *definition);
    builder->Build();
    return builder;
}

} // namespace quarn
