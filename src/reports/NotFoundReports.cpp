#include "reports/NotFoundReports.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <system_error>

#include "platform/Bytes.h"
#include "reports/WorkFileEscaping.h"
#include "store/ReportFieldCode.h"
#include "visitors/Error404Manager.h"

namespace quarn {

namespace {

// Every line of the file in order, a last line without its break included: the one rule by
// which both the counter and the reader number the lines.
template <typename OnLine> bool ForEachErr404Line(const std::filesystem::path& file, OnLine&& onLine) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    std::int64_t number = 0;
    while (std::getline(in, line)) {
        if (!onLine(++number, line)) break;
    }
    return true;
}

bool EndsWithoutBreak(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0) return false;
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - 1));
    char last = '\n';
    in.get(last);
    return in && last != '\n';
}

constexpr std::int32_t kNoLine = -1;

} // namespace

void CreateErr404File(const std::filesystem::path& file) {
    if (std::FILE* f = std::fopen(file.c_str(), "ab")) std::fclose(f);
}

std::int32_t CountErr404Lines(const std::filesystem::path& file) {
    CreateErr404File(file);
    return CountErr404LinesOnly(file);
}

std::int32_t CountErr404LinesOnly(const std::filesystem::path& file) {
    std::int64_t lines = 0;
    if (!ForEachErr404Line(file, [&](std::int64_t n, const std::string&) {
            lines = n;
            return true;
        }))
        return 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(lines + 1, INT32_MAX));
}

bool AppendErr404Lines(const std::filesystem::path& file, const std::vector<std::string_view>& texts) {
    if (texts.empty()) return true;
    // The lines of a month's misses run to megabytes: they are written from the texts where
    // they lie, each with its line break; a text with breaks of its own goes as a copy with
    // spaces for them.
    std::vector<std::string_view> pieces;
    pieces.reserve(texts.size() + 1);
    std::deque<std::string> mended; // a deque never moves its texts
    static constexpr std::string_view kBreak = "\n";
    if (EndsWithoutBreak(file)) pieces.push_back(kBreak);
    for (const std::string_view text : texts) {
        std::string_view t = text;
        const bool ended = !t.empty() && t.back() == '\n';
        if (ended) t.remove_suffix(1);
        if (t.find('\n') != std::string_view::npos) {
            std::string& copy = mended.emplace_back(t);
            std::replace(copy.begin(), copy.end(), '\n', ' ');
            pieces.push_back(copy);
            pieces.push_back(kBreak);
        } else if (ended) {
            pieces.push_back(text);
        } else {
            pieces.push_back(t);
            pieces.push_back(kBreak);
        }
    }
    return AppendWorkFile(file, pieces);
}

bool ReadErr404Lines(const std::filesystem::path& file, std::int32_t first, std::int32_t last,
                     std::vector<std::string>& lines) {
    lines.clear();
    if (first == kNoLine || first < 1 || last < first) return false;
    ForEachErr404Line(file, [&](std::int64_t n, const std::string& line) {
        if (n >= first) lines.push_back(line);
        return n < last;
    });
    return !lines.empty();
}

NotFoundOutput BuildNotFoundReport(const ResultTable& table, const std::vector<NotFoundPage>& pages,
                                   const PageTextLookup& pageText, std::int32_t& nextLine) {
    NotFoundOutput result;
    ReportOutput& out = result.out;
    const std::size_t n = table.columns.size();
    if (n < 4) {
        out.failure = "The report " + table.name + " needs a page, a referrer, a count and an owner column.";
        return result;
    }
    result.lineColumns = n >= 6 && table.columns[n - 2].code == fieldcode::kHiddenLong;
    const ResultTable::Column& pageCol = table.columns[0];
    const ResultTable::Column& refCol = table.columns[1];
    const ResultTable::Column& hitCol = table.columns[2];
    const ResultTable::Column& ownerCol = result.lineColumns ? table.columns[n - 1] : table.columns[3];

    std::vector<const NotFoundPage*> order;
    order.reserve(pages.size());
    for (const NotFoundPage& p : pages)
        order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const NotFoundPage* a, const NotFoundPage* b) {
        return a->hits != b->hits ? a->hits > b->hits : a->pageId > b->pageId;
    });

    out.packedRows = PackedRecords(table.recordSize);
    std::vector<unsigned char> child, head;
    std::int32_t row = 1;
    std::int64_t total = 0;
    for (const NotFoundPage* page : order) {
        const std::optional<std::string_view> text = pageText ? pageText(page->pageId) : std::nullopt;
        if (!text) continue;
        const std::int32_t parent = row++;
        for (const auto& [referrer, r] : page->referrers) {
            table.ResetRow(row++, child);
            PutTextCell(child.data() + pageCol.offset, pageCol.width, *text);
            PutTextCell(child.data() + refCol.offset, refCol.width,
                        referrer == "-" ? kNoReferrerText : referrer);
            le::PutI32(child.data() + hitCol.offset, r.hits);
            if (result.lineColumns) {
                std::int32_t firstLine = kNoLine, lastLine = kNoLine;
                if (!r.lines.empty()) {
                    firstLine = nextLine;
                    result.lines.insert(result.lines.end(), r.lines.begin(), r.lines.end());
                    nextLine += static_cast<std::int32_t>(r.lines.size());
                    lastLine = nextLine - 1;
                    result.rangedRows.push_back(out.packedRows.Size());
                }
                le::PutI32(child.data() + table.columns[n - 3].offset, firstLine);
                le::PutI32(child.data() + table.columns[n - 2].offset, lastLine);
            }
            le::PutI32(child.data() + ownerCol.offset, parent);
            out.packedRows.Add(child.data());
        }
        table.ResetRow(parent, head);
        PutTextCell(head.data() + pageCol.offset, pageCol.width, *text);
        le::PutI32(head.data() + hitCol.offset, page->hits);
        out.packedRows.Add(head.data());
        total += page->hits;
    }
    if (!pages.empty()) {
        out.writeTotals = true;
        TableTotal t;
        t.field = 2;
        t.integer = total;
        out.totals.push_back(t);
    }
    return result;
}

void ForgetLineRanges(const ResultTable& table, NotFoundOutput& output) {
    if (!output.lineColumns) return;
    const std::size_t n = table.columns.size();
    // Packed rows are not changed in place: they are packed again, the ranged ones mended (a
    // failed append only).
    const PackedRecords& rows = output.out.packedRows;
    PackedRecords mended(rows.RecordSize());
    std::vector<unsigned char> record(static_cast<std::size_t>(rows.RecordSize()));
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        rows.Unpack(i, record.data());
        if (next < output.rangedRows.size() && output.rangedRows[next] == i) {
            le::PutI32(record.data() + table.columns[n - 3].offset, kNoLine);
            le::PutI32(record.data() + table.columns[n - 2].offset, kNoLine);
            ++next;
        }
        mended.Add(record.data());
    }
    output.out.packedRows = std::move(mended);
    output.rangedRows.clear();
    output.lines.clear();
}

std::vector<NotFoundPage> InternalNotFoundPages(Error404Manager& manager) {
    const Error404Manager::RecordNumbers records = manager.LoadRecords();
    const std::vector<std::string>& texts = manager.LoadTextLines();
    std::vector<NotFoundPage> pages;
    for (const auto& [pageId, counts] : manager.Counts()) {
        NotFoundPage& p = pages.emplace_back();
        p.pageId = pageId;
        p.hits = counts.count;
        const auto byPage = records.find(pageId);
        for (const auto& [referrer, hits] : counts.referrers) {
            NotFoundReferrer& r = p.referrers[referrer];
            r.hits = hits;
            if (byPage == records.end()) continue;
            const auto numbers = byPage->second.find(referrer);
            if (numbers == byPage->second.end()) continue;
            for (std::int32_t number : numbers->second)
                if (number >= 0 && static_cast<std::size_t>(number) < texts.size())
                    r.lines.push_back(texts[number]);
        }
    }
    return pages;
}

std::vector<NotFoundPage> ExternalNotFoundPages(const External404PageMap& map) {
    std::vector<NotFoundPage> pages;
    pages.reserve(map.size());
    for (const auto& [pageId, entry] : map) {
        NotFoundPage& p = pages.emplace_back();
        p.pageId = pageId;
        p.hits = entry.hitCount;
        for (const auto& [referrer, lines] : entry.linesByReferrer) {
            NotFoundReferrer& r = p.referrers[referrer];
            r.hits = static_cast<std::int32_t>(lines.size());
            r.lines.assign(lines.begin(), lines.end());
        }
    }
    std::sort(pages.begin(), pages.end(),
              [](const NotFoundPage& a, const NotFoundPage& b) { return a.pageId < b.pageId; });
    return pages;
}

} // namespace quarn
