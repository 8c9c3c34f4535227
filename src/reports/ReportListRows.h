// The rows of the report list, built from a report's records, its definition and the state of
// the document: typed cells turned into texts and sort keys, percentages and totals, detail
// rows behind their parents, link cells, goal money modes and the marks of paid referrers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionDef.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/ReportListContent.h"
#include "reports/ResultReader.h"
#include "util/PageAliases.h"

namespace quarn {

// The records a list is built from, in the columns of the reader.
class ListRecords {
  public:
    virtual ~ListRecords() = default;
    virtual std::size_t Count() const = 0;
    virtual std::int32_t Key(std::size_t i) const = 0;
    virtual ResultCell Cell(std::size_t i, std::size_t column) const = 0;
    // Whether several threads may read the records at once.
    virtual bool ConcurrentReads() const { return false; }
    // The text of a text cell; valid until the next call on the records.
    virtual std::string_view Text(std::size_t i, std::size_t column) const {
        textCache_ = Cell(i, column).text;
        return textCache_;
    }

  private:
    mutable std::string textCache_;
};

// Records read by the result reader.
class ResultRowsRecords final : public ListRecords {
  public:
    explicit ResultRowsRecords(const ResultRows& rows) : rows_(rows) {}
    std::size_t Count() const override { return rows_.size(); }
    std::int32_t Key(std::size_t i) const override { return rows_.Key(i); }
    ResultCell Cell(std::size_t i, std::size_t c) const override { return rows_.Cell(i, c); }

    std::string_view Text(std::size_t i, std::size_t c) const override { return rows_.Text(i, c); }
    bool ConcurrentReads() const override { return true; }

  private:
    const ResultRows& rows_;
};

// The quick date filter's converter as the list sees it: the report it recomputed and that
// report's records over its own window.
class DateWindowReport : public DateWindowVisitors {
  public:
    virtual std::int32_t ReportId() const = 0;
    // nullptr when it cannot give them.
    virtual std::unique_ptr<ListRecords> Rows(const std::vector<ResultColumn>& columns) = 0;
};

// What the list reads of the document while it builds the rows (any pointer may be null).
struct ReportListState {
    const GoalState* goals = nullptr;
    const std::set<std::string>* paidReferrers = nullptr;
    bool aliasMode = false;
    const PageAliasMap* aliases = nullptr;
    bool arabic = false;                                  // decode %-escaped UTF-8 phrases and word sets
    const std::map<std::string, float>* prices = nullptr; // row key -> price (goal money modes)
    int mailFilter = 0;    // report 21: 0 all, 1 only keys with "mail", 2 the others
    int goalValueMode = 0; // 0 stored value, 1 net revenue, 2 ROI, 3 cost
};

inline constexpr std::size_t kRowsBeforeQuestion = 40000;
inline constexpr const char* kManyRowsQuestion =
    "There is more than 40,000 items to display; this can be a very long operation even if you have "
    "enough memory. The first 40,000 will be showed at least, do you want to display all the others as well?";

// True when a cumulative goal column of the report carries a money value: its goal is missing,
// or it has a cost and is not a coming-back goal.
bool ReportShowsGoalMoney(const GlobalReportsDefinition& definition, const GoalState* goals);

// The record order of the report's default sort field ("the sort field"), the first `limit`
// records ascending when the definition sorts ascending, else descending. Equal values keep
// their record order.
std::vector<std::size_t> FirstRecordsBySortField(const GlobalReportsDefinition& definition,
                                                 const std::vector<ResultColumn>& columns,
                                                 const ListRecords& records, std::size_t limit);

// Builds the list. order: the records to use in that order (null: all, in record order).
// goOn: asked once when 40,000 rows are listed and records remain; false keeps those rows.
// cancelled: asked every 1,000 records; true ends the build (the content is then incomplete).
ReportListContent BuildReportListRows(std::int32_t reportId, const GlobalReportsDefinition& definition,
                                      const std::vector<ResultColumn>& columns, const ListRecords& records,
                                      const ReportListState& state, const std::function<bool()>& goOn = {},
                                      const std::vector<std::size_t>* order = nullptr,
                                      const std::function<bool()>& cancelled = {});

// The same from every row of the reader, built block by block as they are read so that the
// records are never all in memory (a report with percentages is read whole: they need every
// record first). The 40,000 question is asked before the rows are built.
ReadResult<ReportListContent> BuildReportListRows(std::int32_t reportId,
                                                  const GlobalReportsDefinition& definition,
                                                  ResultReader& reader, const ReportListState& state,
                                                  const std::function<bool()>& goOn = {},
                                                  const std::function<bool()>& cancelled = {});

// Keeps the first `limit` top rows in the content's first sort (and the detail rows of those);
// used when rows come from a date window rather than a read through the sort field.
void LimitTopRows(ReportListContent& content, std::size_t limit);

// The copied text of rows: the shown texts of every column tab-joined, "\r\n" after each row,
// as UTF-8. withKey: a tab and the row's key text end each line.
std::string CopyRowsText(const std::vector<const ListViewRow*>& rows, const std::vector<std::size_t>& cells,
                         bool withKey = false);

} // namespace quarn
