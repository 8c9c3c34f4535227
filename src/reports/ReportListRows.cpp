#include "reports/ReportListRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <system_error>
#include <thread>

#include "platform/Ansi.h"
#include "util/ArabicDecoding.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

using namespace fieldcode;
using Align = ReportListColumn::Align;

constexpr int kNumericSortWidth = 8;
constexpr int kGoalSortWidth = 6;
constexpr int kMoneyGoalSortWidth = 9;
constexpr std::size_t kMaxAliasUnits = 255;
constexpr std::size_t kAliasKeyBytes = 512;

enum Kind {
    kInt = 0,
    kReal = 1,
    kText = 2,
    kPercentVert = 3,
    kPercentHoriz = 4,
    kHorizTotal = 5,
    kOwnerKey = 6,
    kShort = 7,
    kHidden = 501,
    kDate = 1106,
    kIdentityType = 1108,
    kVisitorKind = 1111,
    kClickPathCell = 113,
    kEmpty = -2,
};

struct Format {
    int kind = kEmpty;
    int code = -1;
    std::size_t column = 0; // reader column
    int minWidth = 0;
    bool makesCell = true;
    std::size_t cell = 0;
    bool goal = false;
    bool cumulativeGoal = false;
    std::int32_t goalId = 0;
    int sum = -1;         // kPercentVert: index of its column sum
    int horizSource = -1; // kPercentHoriz: format index of the int column before it
    int padWidth = 0;     // 0: the key is the text
};

std::string Printf(const char* format, auto... args) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// "%lu" of the 32-bit value.
std::string Unsigned(std::int64_t v) {
    char buf[16];
    const char* end = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(v)).ptr;
    return std::string(buf, static_cast<std::size_t>(end - buf));
}

double ValueOf(const ResultCell& c) {
    return c.kind == CellKind::Real ? c.real : static_cast<double>(c.number);
}

std::int32_t GoalTypeOf(const ActionDef& goal) { return goal.evaluator ? goal.evaluator->Type() : 0; }

// The caption centred in `width` characters: (width - length) / 2 spaces on each side.
std::string Centred(const std::string& caption, std::size_t width) {
    if (caption.size() >= width) return caption;
    const std::string pad((width - caption.size()) / 2, ' ');
    return pad + caption + pad;
}

void KeyColumnLook(int code, ReportListColumn& c) {
    c.align = Align::Centre;
    switch (code) {
    case 2:
    case 10:
    case 8:
    case 88:
        c.align = Align::Left;
        c.fixedWidth = 200;
        return;
    case 99:
        c.widthSample = "99999999";
        return;
    case 131:
        c.widthSample = "9999999999999999999999";
        return;
    case 89:
    case 115:
        c.widthSample = "999999999";
        return;
    case 134:
        c.widthSample = "99999999999999999";
        return;
    case 3:
    case 66:
        c.widthSample = "99999999999999999999999999";
        return;
    default:
        c.align = Align::Left;
        return;
    }
}

void ColumnLook(int code, const std::string& breakLine, ReportListColumn& c) {
    auto set = [&](const char* sample, Align a) {
        c.widthSample = sample;
        c.align = a;
    };
    if (code >= 200 && code <= 250) return set("0123456789", Align::Right);
    if (IsGoalFieldCode(code)) return set("999999999", Align::Right);
    switch (code) {
    case 0:
    case 79:
        return set("999999999", Align::Right);
    case 78:
        return set("999999999999999", Align::Right);
    case 134:
        return set("99999999999999999", Align::Left);
    case 101:
        return set("9999999999999999999", Align::Right);
    case 103:
        return set("999.999.999.999", Align::Left);
    case 104:
        return set("0123456789012345678901234567890123456789012345", Align::Left);
    case 102:
    case 107:
        return set("012345678901234567890", Align::Left);
    case 108:
        return set("0123456789", Align::Centre);
    case 111:
        return set("01234567890", Align::Centre);
    case 81:
        return set("99999999", Align::Right);
    case 130:
        return set("99999999999", Align::Right);
    case 113:
        return set("9999999999999", Align::Right);
    case 114:
        return set("999999999999", Align::Right);
    case 32:
        return set("999999999", Align::Right);
    case 7:
        return set("99999999", Align::Centre);
    case 4:
        c.align = Align::Left;
        return;
    default:
        c.widthSample = breakLine;
        c.align = Align::Right;
        return;
    }
}

// "\n" written as two characters in a caption is a line break; the first line sizes the column.
std::string CaptionWithBreak(const std::string& caption, std::string& firstLine) {
    const std::size_t at = caption.find("\\n");
    if (at == std::string::npos) return caption;
    firstLine = caption.substr(0, at);
    std::string out = caption;
    for (std::size_t p = out.find("\\n"); p != std::string::npos; p = out.find("\\n", p + 1))
        out.replace(p, 2, "\n");
    return out;
}

struct Plan {
    std::vector<Format> formats;
    std::vector<double> sums;
    int cellCount = 0;
    bool hasHorizTotal = false;
    bool hasOwnerKey = false;
    bool detail = false;
};

Plan MakePlan(std::int32_t reportId, const GlobalReportsDefinition& def,
              const std::vector<ResultColumn>& columns, const ReportListState& state,
              ReportListContent& out) {
    Plan plan;
    plan.detail = !def.text_col17.empty() && def.text_col17 != "NULL";
    const GoalState* goals = state.goals;
    int sortCol = def.defSortCol == -1 ? 1 : def.defSortCol;
    int listIndex = 0;
    int lastIntFormat = -1;
    bool hasCode6 = false;
    for (const ResultColumn& c : columns)
        hasCode6 = hasCode6 || c.code == 6;

    for (std::size_t d = 0; d < columns.size(); ++d) {
        const ResultColumn& col = columns[d];
        const int code = col.code;
        Format f;
        f.code = code;
        f.column = d;
        if (IsGoalFieldCode(code)) {
            f.goal = true;
            f.cumulativeGoal = IsCumulativeGoalFieldCode(code);
            f.goalId = f.cumulativeGoal ? code - kCumulativeGoalBits : code - kGoalFieldBit;
            const ActionDef* goal = goals ? goals->Find(f.goalId) : nullptr;
            if (f.cumulativeGoal) {
                if (goal == nullptr || (goal->cost_type1 != 0 && GoalTypeOf(*goal) != kActionComingBack))
                    out.goalValueFlag = true;
                if (goal != nullptr && goal->cost_type2 == 3) out.goalSubtractMode = true;
            }
        }
        if (code == kPages || code == kEntryPages) out.pageColumnFlag = true;
        if (code == -1 && static_cast<int>(d) < sortCol) ++sortCol;

        // The cell's format.
        if (code == kOwnerPrimaryKey) {
            f.kind = kOwnerKey;
            f.makesCell = false;
            plan.hasOwnerKey = true;
        } else if (code == kTotalHoriz) {
            f.kind = kHorizTotal;
        } else if (code == -1) {
            if (col.percentHoriz) {
                f.kind = kPercentHoriz;
                f.horizSource = lastIntFormat;
                plan.hasHorizTotal = true;
            } else if (col.percentVert) {
                f.kind = kPercentVert;
                f.sum = static_cast<int>(plan.sums.size());
                plan.sums.push_back(0.0);
            }
        } else {
            switch (col.kind) {
            case CellKind::Integer:
                f.kind = col.width == 2 ? kShort : kInt;
                f.minWidth = 9;
                break;
            case CellKind::Real:
                f.kind = kReal;
                f.minWidth = code == kKiloBytes ? 15 : kNumericSortWidth;
                break;
            case CellKind::Text:
            case CellKind::CountedText:
            case CellKind::Goal:
                f.kind = kText;
                f.minWidth = col.width;
                break;
            case CellKind::DateTime:
                f.kind = kDate;
                break;
            case CellKind::Code:
                f.kind = code == kUserIdType ? kIdentityType : kVisitorKind;
                break;
            case CellKind::ClickPathRef:
                f.kind = kClickPathCell;
                break;
            case CellKind::Hidden:
                f.kind = kHidden;
                break;
            case CellKind::Missing:
            case CellKind::Percent:
                f.kind = kEmpty;
                break;
            }
        }
        if (f.kind == kInt) lastIntFormat = static_cast<int>(plan.formats.size());
        if (f.makesCell) f.cell = static_cast<std::size_t>(plan.cellCount++);

        // Sort keys: numbers and goal rates padded so that bytes sort in value order.
        if (f.goal)
            f.padWidth = f.cumulativeGoal && state.goalValueMode != 0 ? kMoneyGoalSortWidth : kGoalSortWidth;
        else if (f.kind == kReal)
            f.padWidth = std::max(kNumericSortWidth, f.minWidth);
        else if (f.kind != kText && f.kind != kEmpty)
            f.padWidth = kNumericSortWidth;
        else if (code == kAvgPagesPerVisit || code == kAvgTimePerVisit || code == kAvgTimeReferred)
            f.padWidth = kNumericSortWidth;

        // The list column.
        const bool listed = f.makesCell && code != kHiddenLong;
        if (listed) {
            ReportListColumn lc;
            lc.code = code;
            lc.cell = f.cell;
            std::string caption = col.caption;
            if (caption == "NULL" || (code >= kEngine1 && code <= kEngine4)) {
                caption = col.fieldName.rfind("F_", 0) == 0 ? col.fieldName.substr(2) : col.fieldName;
            }
            if (f.cumulativeGoal && state.goalValueMode >= 1 && state.goalValueMode <= 3) {
                static const char* const kMoneyCaptions[] = {"", "Net Revenue", "ROI", "Cost"};
                caption = kMoneyCaptions[state.goalValueMode];
            }
            std::string firstLine;
            caption = CaptionWithBreak(caption, firstLine);
            if (d == 0) {
                KeyColumnLook(code, lc);
                if (code != kHour && code != kErrorCode)
                    caption = Centred(caption, code == kDateTime ? 6 * 2 + caption.size() : 30);
            } else if (code == -1) {
                caption = Centred(caption, 10);
                lc.align = Align::Right;
            } else if (plan.detail && listIndex == 1) {
                lc.align = Align::Left;
                lc.fixedWidth = 80;
            } else {
                ColumnLook(code, firstLine, lc);
            }
            lc.caption = caption;
            if (f.goal && goals) {
                if (const ActionDef* goal = goals->Find(f.goalId))
                    lc.tooltip =
                        goal->longDescription.empty() ? goal->shortDescription : goal->longDescription;
            }
            const int here = listIndex++;
            const bool avgLink = (code == kAvgPagesPerVisit || code == kAvgTimeSession) && !hasCode6;
            if (avgLink || (code == kUniqueVisitors && here == 4) || code == kClickPath)
                out.linkColumns.push_back(here);
            out.columns.push_back(std::move(lc));
        }
        plan.formats.push_back(f);
    }
    if (plan.hasOwnerKey) out.linkColumns.push_back(1);
    std::sort(out.linkColumns.begin(), out.linkColumns.end());
    out.linkColumns.erase(std::unique(out.linkColumns.begin(), out.linkColumns.end()), out.linkColumns.end());
    out.linkColumns.erase(
        std::remove_if(out.linkColumns.begin(), out.linkColumns.end(),
                       [&](std::int32_t c) { return c >= static_cast<std::int32_t>(out.columns.size()); }),
        out.linkColumns.end());
    out.columnCount = static_cast<int>(out.columns.size());
    out.sortColumn = std::clamp(sortCol - 1, 0, std::max(0, out.columnCount - 1));
    out.sortAscending = def.int_col10 == 1;
    out.sorted = reportId != 43;
    out.hasOwnerKeyColumn = plan.hasOwnerKey;
    return plan;
}

// The row key text (the first column's text) into key, whose room is reused row after row.
void KeyTextOf(const ListRecords& records, std::size_t i, const std::vector<ResultColumn>& columns,
               std::string& key) {
    if (columns.empty() || (columns[0].kind != CellKind::Text && columns[0].kind != CellKind::CountedText))
        key.clear();
    else
        key.assign(records.Text(i, 0));
}

// The same without a copy; valid until the next call on the records.
std::string_view KeyTextOf(const ListRecords& records, std::size_t i,
                           const std::vector<ResultColumn>& columns) {
    if (columns.empty() || (columns[0].kind != CellKind::Text && columns[0].kind != CellKind::CountedText))
        return {};
    return records.Text(i, 0);
}

// Whether the mail filter hides any row of the report.
bool HidesRows(std::int32_t reportId, int mailFilter) { return reportId == 21 && mailFilter != 0; }

bool HiddenByMailFilter(std::int32_t reportId, int mailFilter, std::string_view key) {
    if (!HidesRows(reportId, mailFilter)) return false;
    const bool mail = key.find("mail") != std::string_view::npos;
    return mailFilter == 1 ? !mail : mail;
}

std::int32_t OwnerKeyOf(const Plan& plan, const ListRecords& records, std::size_t i) {
    for (const Format& f : plan.formats)
        if (f.kind == kOwnerKey) return static_cast<std::int32_t>(records.Cell(i, f.column).number);
    return 0;
}

std::string Money(double v) { return Printf("%.2f", v); }

// The text of a goal cell by the list's money mode.
std::string GoalText(const Format& f, const ResultCell& cell, const ReportListState& state, bool subtractMode,
                     const std::string& rowKey, double clickCount) {
    const ActionDef* goal = state.goals ? state.goals->Find(f.goalId) : nullptr;
    if (f.cumulativeGoal && state.goalValueMode >= 1 && state.goalValueMode <= 3) {
        const double multiplier = goal != nullptr && goal->cost_type1 == 2 ? cell.count : clickCount;
        const float* price = nullptr;
        if (state.prices) {
            auto it = state.prices->find(rowKey);
            if (it != state.prices->end()) price = &it->second;
        }
        const double stored = cell.cost;
        if (state.goalValueMode == 3) return Money(price && !subtractMode ? *price * multiplier : stored);
        const double cost = price ? *price * multiplier : stored;
        // Costs are stored in single precision: a stored 0.001 is no cost above 0.001.
        if (state.goalValueMode == 2)
            return static_cast<float>(cost) > 0.001f ? Money(cell.revenue / cost) : "  ?   ";
        const double net = cell.revenue - cost;
        return net >= 0 ? Money(net) : "(" + Money(cost - cell.revenue) + ")";
    }
    if (goal != nullptr && !goal->b_percent) {
        const double rate = std::strtod(cell.text.c_str(), nullptr);
        const double v = cell.count * rate / 100.0;
        double whole = std::floor(v);
        if (v - whole > 0.5) whole += 1; // a fraction of exactly .5 rounds down
        return Unsigned(static_cast<std::int64_t>(whole));
    }
    return cell.text;
}

std::string DateText(std::int32_t seconds) {
    std::tm t{};
    SecondsToDate(seconds, t);
    return Printf("%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
}

std::string AliasOf(const PageAliasMap& aliases, const std::string& page, bool& found) {
    const std::string_view key = std::string_view(page).substr(0, std::min(page.size(), kAliasKeyBytes));
    const std::u16string* alias = FindPageAlias(aliases, key);
    found = alias != nullptr;
    if (!found) return {};
    return Utf16ToUtf8(std::u16string_view(*alias).substr(0, std::min(alias->size(), kMaxAliasUnits)));
}

// The rows one part of the records gave.
struct RowBatch {
    std::size_t built = 0; // rows built (fewer than planned when cancelled)
    std::vector<std::size_t> widest;
    std::set<std::int32_t> ownerKeys;
};

constexpr std::size_t kParallelRows = 20000;
constexpr std::size_t kMaxBuildThreads = 4;
// Records read at a time when a list is built as it is read: their buffer is used again block
// after block instead of holding the whole table.
constexpr std::size_t kRowsPerBlock = 16384;

// f(from, to, part) over `parts` even slices of [0, count), the first on this thread. A slice
// that gets no thread runs here too; the threads are joined whichever way this returns.
template <class F> void ForEachPart(std::size_t count, std::size_t parts, F f) {
    std::vector<std::jthread> threads;
    for (std::size_t p = 1; p < parts; ++p) {
        const auto slice = [&, p] { f(count * p / parts, count * (p + 1) / parts, p); };
        try {
            threads.emplace_back(slice);
        } catch (const std::system_error&) {
            slice();
        }
    }
    f(0, count / parts, 0);
}

// Builds the rows of a report's records into a list, one run of records after another.
class RowBuild {
  public:
    RowBuild(std::int32_t reportId, const std::vector<ResultColumn>& columns, const ReportListState& state,
             Plan& plan, ReportListContent& out, const std::function<bool()>& cancelled, std::size_t parts)
        : reportId(reportId), columns(columns), state(state), plan(plan), out(out), cancelled(cancelled),
          parts(parts), widest(static_cast<std::size_t>(plan.cellCount), 0) {
        // Every numeric key of a column is padded to its widest value (at least its own width), so
        // that a byte-wise sort puts 1,000,000,000 after 999,999,999. Rows are built padded to the
        // columns' own widths; a column with wider values is padded again once they are known.
        ownWidths.assign(static_cast<std::size_t>(plan.cellCount), 0);
        for (const Format& f : plan.formats)
            if (f.makesCell && f.padWidth > 0) ownWidths[f.cell] = static_cast<std::size_t>(f.padWidth);
    }

    // Adds the rows of records [0, end) (in order's order when there is one) after the rows
    // built so far; false when cancelled (only whole rows were added).
    bool Add(const ListRecords& records, std::size_t end, const std::vector<std::size_t>* order) {
        auto recordAt = [&](std::size_t k) { return order ? (*order)[k] : k; };
        // Each part builds its rows in place: where they go is known once the rows the mail filter
        // hides are counted. Building them into lists of their own and moving them together after
        // cost a fifth of a large list's opening.
        std::vector<std::size_t> firstOf(parts + 1, 0); // where each part's rows start
        const std::size_t base = out.rows.size();
        if (HidesRows(reportId, state.mailFilter)) {
            ForEachPart(end, parts, [&](std::size_t from, std::size_t to, std::size_t part) {
                std::size_t kept = to - from;
                for (std::size_t k = from; k < to; ++k)
                    if (HiddenByMailFilter(reportId, state.mailFilter,
                                           KeyTextOf(records, recordAt(k), columns)))
                        --kept;
                firstOf[part + 1] = kept;
            });
        } else {
            for (std::size_t p = 0; p < parts; ++p)
                firstOf[p + 1] = end * (p + 1) / parts - end * p / parts;
        }
        for (std::size_t p = 0; p < parts; ++p)
            firstOf[p + 1] += firstOf[p];
        for (std::size_t p = 0; p <= parts; ++p)
            firstOf[p] += base;
        out.rows.resize(firstOf[parts]);
        std::vector<RowBatch> batches(parts);
        ForEachPart(end, parts, [&](std::size_t from, std::size_t to, std::size_t part) {
            RowBatch& batch = batches[part];
            batch.widest.assign(static_cast<std::size_t>(plan.cellCount), 0);
            std::size_t slot = firstOf[part];
            // A row's cell texts side by side and where each ends: the row takes them in one piece,
            // its numbers already padded to their column's own width.
            std::string key, text, texts;
            std::vector<std::uint32_t> ends;
            ends.reserve(static_cast<std::size_t>(plan.cellCount));
            for (std::size_t k = from; k < to; ++k) {
                if (cancelled && (k - from) % 1000 == 0 && cancelled()) break;
                const std::size_t i = recordAt(k);
                KeyTextOf(records, i, columns, key);
                if (HiddenByMailFilter(reportId, state.mailFilter, key)) continue;
                ListViewRow& row = out.rows[slot++];
                row = ListViewRow(static_cast<std::size_t>(plan.cellCount), 0);
                texts.clear();
                ends.clear();
                row.primaryKey = records.Key(i);
                row.hasDetail = plan.detail;

                double horizTotal = 0;
                if (plan.hasHorizTotal)
                    for (const Format& f : plan.formats)
                        if (f.kind == kPercentHoriz && f.horizSource >= 0)
                            horizTotal += ValueOf(records.Cell(
                                i, plan.formats[static_cast<std::size_t>(f.horizSource)].column));

                double last = 0, clickCount = 0;
                for (const Format& f : plan.formats) {
                    const bool plainText = f.kind == kText && !f.goal;
                    const ResultCell cell =
                        f.kind == kPercentVert || f.kind == kPercentHoriz || f.kind == kEmpty || plainText
                            ? ResultCell{}
                            : records.Cell(i, f.column);
                    text.clear();
                    switch (f.kind) {
                    case kInt:
                        text = Unsigned(cell.number);
                        last = static_cast<double>(cell.number);
                        if (f.code == kPagesAccessed) clickCount = last;
                        break;
                    case kHidden:
                    case kClickPathCell:
                        text = Unsigned(cell.number);
                        break;
                    case kReal:
                        text = Printf("%5.2f", cell.real);
                        last = cell.real;
                        break;
                    case kText:
                        if (f.goal)
                            text = GoalText(f, cell, state, out.goalSubtractMode, key, clickCount);
                        else if (f.column == 0)
                            text = key;
                        else
                            text.assign(records.Text(i, f.column));
                        if (f.code == kPagesAndErrors && text.size() > 3) text.resize(text.size() - 3);
                        break;
                    case kPercentVert: {
                        const double sum = plan.sums[static_cast<std::size_t>(f.sum)];
                        text = sum == 0 ? "0.00" : Printf("%3.2f", last / sum * 100.0);
                        break;
                    }
                    case kPercentHoriz:
                        text = horizTotal == 0 ? "0.00" : Printf("%3.2f", last / horizTotal * 100.0);
                        break;
                    case kHorizTotal:
                        text = Unsigned(static_cast<std::int64_t>(horizTotal));
                        break;
                    case kOwnerKey:
                        row.ownerKey = static_cast<std::int32_t>(cell.number);
                        // Without a first cell text (none yet, or an empty one) there is no detail.
                        if (ends.empty() || ends[0] == 0) row.hasDetail = false;
                        batch.ownerKeys.insert(row.ownerKey);
                        break;
                    case kShort:
                        text = cell.number == 0 || cell.number == -1 ? "   ?"
                               : cell.number == -2                   ? " N/A "
                                                   : Printf("%d", static_cast<int>(cell.number));
                        break;
                    case kVisitorKind:
                        text = cell.number == 0 ? "Person" : cell.number == 1 ? "Spider" : "Robot?";
                        break;
                    case kDate:
                        text = DateText(static_cast<std::int32_t>(cell.number));
                        break;
                    case kIdentityType:
                        text = cell.number == 0   ? "Cookie"
                               : cell.number == 1 ? "Auth. User"
                               : cell.number == 2 ? "Sess Cookie"
                                                  : "IP";
                        break;
                    default:
                        break;
                    }
                    if (!f.makesCell) continue;
                    if (f.code == kAvgTimePerVisit || f.code == kAvgTimeReferred)
                        text.resize(std::min<std::size_t>(text.size(), 6));
                    if (f.padWidth > 0) batch.widest[f.cell] = std::max(batch.widest[f.cell], text.size());
                    if (f.kind == kClickPathCell) row.SetShownText("View Detail", f.cell);
                    if ((f.code == kPages || f.code == kEntryPages) && state.aliasMode && state.aliases) {
                        bool found = false;
                        std::string alias = AliasOf(*state.aliases, text, found);
                        if (found) row.SetShownText(std::move(alias), f.cell);
                    }
                    if (state.arabic && (f.code == kPhrase || f.code == kWords || f.code == kWordSet)) {
                        const DecodedText decoded = DecodePercentUtf8(text);
                        row.SetShownText(Utf16ToUtf8(decoded.units), f.cell);
                    }
                    texts += text;
                    ends.push_back(static_cast<std::uint32_t>(texts.size()));
                }
                row.SetCells(texts, ends.data(), ownWidths.data());
                for (const std::int32_t c : out.linkColumns)
                    row.AddLink(c);
                if (reportId == 21 && state.paidReferrers && state.paidReferrers->count(key))
                    row.paidMark = true;
                if (row.ownerKey == 0 && plan.hasOwnerKey && out.columns.size() > 1) {
                    row.SetShownText("View Detail", out.columns[1].cell);
                    row.hasDetail = true;
                }
            }
            batch.built = slot - firstOf[part];
        });

        bool complete = true;
        for (std::size_t p = 0; p < parts; ++p) {
            const RowBatch& b = batches[p];
            for (std::size_t c = 0; c < widest.size(); ++c)
                widest[c] = std::max(widest[c], b.widest[c]);
            out.ownerKeys.insert(b.ownerKeys.begin(), b.ownerKeys.end());
            complete = complete && b.built == firstOf[p + 1] - firstOf[p];
        }
        if (!complete) {
            // Cancelled: only the rows each part built before it stopped.
            std::size_t kept = base;
            for (std::size_t p = 0; p < parts; ++p)
                for (std::size_t r = 0; r < batches[p].built; ++r, ++kept)
                    if (kept != firstOf[p] + r) out.rows[kept] = std::move(out.rows[firstOf[p] + r]);
            out.rows.resize(kept);
        }
        return complete;
    }

    // Pads the columns with wider values and lists the top rows.
    void Finish() {
        std::vector<std::size_t> wider; // cells whose column holds values beyond its own width
        for (std::size_t c = 0; c < widest.size(); ++c)
            if (ownWidths[c] > 0 && widest[c] > ownWidths[c]) wider.push_back(c);
        if (!wider.empty())
            ForEachPart(out.rows.size(), parts, [&](std::size_t from, std::size_t to, std::size_t) {
                std::string padded;
                for (std::size_t r = from; r < to; ++r) {
                    ListViewRow& row = out.rows[r];
                    for (const std::size_t c : wider) {
                        const std::string_view t = row.Text(c);
                        if (t.size() >= widest[c]) continue;
                        padded.assign(widest[c] - t.size(), ' ');
                        padded += t;
                        row.SetPaddedCell(padded, widest[c] - t.size(), c);
                    }
                }
            });
        std::int32_t topCount = 0;
        for (std::size_t r = 0; r < out.rows.size(); ++r) {
            ListViewRow& row = out.rows[r];
            row.rowIndex = topCount;
            if (row.ownerKey == 0) {
                out.topRows.push_back(r);
                ++topCount;
            }
        }
    }

  private:
    const std::int32_t reportId;
    const std::vector<ResultColumn>& columns;
    const ReportListState& state;
    Plan& plan;
    ReportListContent& out;
    const std::function<bool()>& cancelled;
    const std::size_t parts;
    std::vector<std::size_t> ownWidths;
    std::vector<std::size_t> widest;
};

} // namespace

bool ReportShowsGoalMoney(const GlobalReportsDefinition& definition, const GoalState* goals) {
    for (const FieldReportsDefinition& c : definition.columns) {
        if (!IsCumulativeGoalFieldCode(c.fieldCode)) continue;
        const ActionDef* goal = goals ? goals->Find(c.fieldCode - kCumulativeGoalBits) : nullptr;
        if (goal == nullptr || (goal->cost_type1 != 0 && GoalTypeOf(*goal) != kActionComingBack)) return true;
    }
    return false;
}

std::vector<std::size_t> FirstRecordsBySortField(const GlobalReportsDefinition& definition,
                                                 const std::vector<ResultColumn>& columns,
                                                 const ListRecords& records, std::size_t limit) {
    std::vector<std::size_t> order(records.Count());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::optional<std::size_t> column;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].field == definition.defSortCol && columns[c].field > 0) column = c;
    if (column) {
        const bool text = columns[*column].kind == CellKind::Text ||
                          columns[*column].kind == CellKind::CountedText ||
                          columns[*column].kind == CellKind::Goal;
        std::vector<ResultCell> cells(order.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = records.Cell(i, *column);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (text) return cells[a].text < cells[b].text;
            return ValueOf(cells[a]) < ValueOf(cells[b]);
        });
    }
    // Descending reads the index from its end.
    if (definition.int_col10 != 1) std::reverse(order.begin(), order.end());
    if (order.size() > limit) order.resize(limit);
    return order;
}

ReportListContent BuildReportListRows(std::int32_t reportId, const GlobalReportsDefinition& definition,
                                      const std::vector<ResultColumn>& columns, const ListRecords& records,
                                      const ReportListState& state, const std::function<bool()>& goOn,
                                      const std::vector<std::size_t>* order,
                                      const std::function<bool()>& cancelled) {
    ReportListContent out;
    out.reportId = reportId;
    Plan plan = MakePlan(reportId, definition, columns, state, out);
    const std::size_t n = order ? order->size() : records.Count();
    auto recordAt = [&](std::size_t k) { return order ? (*order)[k] : k; };

    std::string key;
    // First pass: the column sums of the vertical percentages.
    if (!plan.sums.empty()) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = recordAt(k);
            KeyTextOf(records, i, columns, key);
            if (key == "Total" || OwnerKeyOf(plan, records, i) != 0 ||
                HiddenByMailFilter(reportId, state.mailFilter, key))
                continue;
            for (std::size_t fi = 0; fi < plan.formats.size(); ++fi) {
                const Format& f = plan.formats[fi];
                if (f.kind != kPercentVert || f.column == 0) continue;
                plan.sums[static_cast<std::size_t>(f.sum)] += ValueOf(records.Cell(i, f.column - 1));
            }
        }
    }

    // Where the fill ends: at the 40,000th top row when records remain and the user answers
    // No, else at the last record.
    std::size_t end = n;
    if (n > kRowsBeforeQuestion) {
        std::size_t at = n;
        if (!HidesRows(reportId, state.mailFilter) && !plan.hasOwnerKey) {
            at = kRowsBeforeQuestion - 1; // every record is a listed top row
        } else {
            std::size_t tops = 0;
            for (std::size_t k = 0; k < n && at == n; ++k) {
                const std::size_t i = recordAt(k);
                if (HiddenByMailFilter(reportId, state.mailFilter, KeyTextOf(records, i, columns)) ||
                    OwnerKeyOf(plan, records, i) != 0)
                    continue;
                if (++tops == kRowsBeforeQuestion) at = k;
            }
        }
        if (at + 1 < n && goOn && !goOn()) {
            end = at + 1;
            out.stoppedAtQuestion = true;
        }
    }

    // The rows, in up to four batches built side by side when the records allow it.
    const std::size_t parts =
        records.ConcurrentReads() && end >= kParallelRows
            ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxBuildThreads)
            : 1;
    RowBuild build(reportId, columns, state, plan, out, cancelled, parts);
    build.Add(records, end, order);
    build.Finish();
    return out;
}

ReadResult<ReportListContent> BuildReportListRows(std::int32_t reportId,
                                                  const GlobalReportsDefinition& definition,
                                                  ResultReader& reader, const ReportListState& state,
                                                  const std::function<bool()>& goOn,
                                                  const std::function<bool()>& cancelled) {
    const std::vector<ResultColumn>& columns = reader.Columns();
    ReportListContent out;
    out.reportId = reportId;
    Plan plan = MakePlan(reportId, definition, columns, state, out);
    const std::size_t n = reader.RowCount();
    // Column sums and the 40,000th top row of a filtered list need every record first.
    if (!plan.sums.empty() ||
        (n > kRowsBeforeQuestion && (HidesRows(reportId, state.mailFilter) || plan.hasOwnerKey))) {
        auto rows = reader.ReadAllRows();
        if (!rows) return rows.failure();
        return BuildReportListRows(reportId, definition, columns, ResultRowsRecords(*rows), state, goOn,
                                   nullptr, cancelled);
    }
    // Every record is a listed top row: the question comes before the read.
    std::size_t end = n;
    if (n > kRowsBeforeQuestion && goOn && !goOn()) {
        end = kRowsBeforeQuestion;
        out.stoppedAtQuestion = true;
    }
    const std::size_t parts =
        end >= kParallelRows
            ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxBuildThreads)
            : 1;
    out.rows.reserve(end);
    RowBuild build(reportId, columns, state, plan, out, cancelled, parts);
    auto read = reader.ReadRowBlocks(kRowsPerBlock, [&](const ResultRows& block) {
        const std::size_t take = std::min(block.size(), end - std::min(end, block.First()));
        const bool whole = build.Add(ResultRowsRecords(block), take, nullptr);
        return whole && block.First() + block.size() < end;
    });
    if (!read) return read.failure();
    build.Finish();
    return out;
}

void LimitTopRows(ReportListContent& content, std::size_t limit) {
    if (content.topRows.size() <= limit) return;
    const std::size_t cell =
        content.columns.empty() ? 0 : content.columns[static_cast<std::size_t>(content.sortColumn)].cell;
    std::vector<std::size_t> top = content.topRows;
    auto key = [&](std::size_t r) -> std::string_view {
        const ListViewRow& row = content.rows[r];
        return row.SortKey(cell);
    };
    if (content.sortAscending)
        std::stable_sort(top.begin(), top.end(), [&](auto a, auto b) { return key(a) < key(b); });
    else
        std::stable_sort(top.begin(), top.end(), [&](auto a, auto b) { return key(b) < key(a); });
    top.resize(limit);
    std::set<std::int32_t> keptKeys;
    for (std::size_t r : top)
        keptKeys.insert(content.rows[r].primaryKey);
    std::vector<ListViewRow> rows;
    std::vector<std::size_t> newTop;
    for (ListViewRow& row : content.rows) {
        const bool keep =
            row.ownerKey == 0 ? keptKeys.count(row.primaryKey) > 0 : keptKeys.count(row.ownerKey) > 0;
        if (!keep) continue;
        if (row.ownerKey == 0) newTop.push_back(rows.size());
        rows.push_back(std::move(row));
    }
    content.rows = std::move(rows);
    content.topRows = std::move(newTop);
}

std::string CopyRowsText(const std::vector<const ListViewRow*>& rows, const std::vector<std::size_t>& cells,
                         bool withKey) {
    std::string out;
    for (const ListViewRow* row : rows) {
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k > 0) out += '\t';
            out += row->Shown(cells[k]);
        }
        if (withKey) {
            out += '\t';
            out += AnsiToUtf8(row->Key());
        }
        out += "\r\n";
    }
    return out;
}

} // namespace quarn
