// The click-path windows' work on a click-path store: one visitor's load and navigation, the
// average click trail of every session, and the visitor list's lines of every session with
// their sort. Without --store it first analyses a generated log of 1,000,000 lines (or the line
// count given) as run_bench does.
// Usage: clickpath_bench [N] [--store FILE] [--trail-roots FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "HeadlessAnswers.h"
#include "LogGenerator.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "app/ReportListDocument.h"
#include "clickpath/AverageClickTrail.h"
#include "clickpath/VisitLoader.h"
#include "clickpath/VisitorLines.h"
#include "clickpath/VisitorListRows.h"
#include "platform/Messages.h"
#include "reports/GlobalReports.h"
#include "scan/input/LogQuestions.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using quarn::bench::ScriptedAnswers;
using quarn::bench::ScriptedUi;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Analyses a generated log in data; the click-path store it wrote.
fs::path AnalyseGeneratedLog(const fs::path& data, long long lines) {
    const fs::path log = data / "generated" / "access.log";
    std::error_code ec;
    fs::create_directories(log.parent_path(), ec);
    quarn::bench::LogGenerator generator;
    if (generator.WriteVisitLog(log.string(), lines) < 0) return {};
    quarn::SetDefaultScanRunnerFactory(quarn::MakeLogScanRunner);
    ScriptedUi ui;
    quarn::CDaoViewDoc doc(data / "Quarn Data");
    doc.run.ui = &ui;
    if (!doc.OnNewDocument() || doc.OpenLogFiles({log}) == 0) return {};
    doc.ParseLog();
    return quarn::ViewClickPathFiles(quarn::ViewStorePathsOf(doc), 1).clickPathStore;
}

} // namespace

int main(int argc, char** argv) {
    fs::path store, rootsFile;
    long long lines = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--store" && i + 1 < argc)
            store = argv[++i];
        else if (a == "--trail-roots" && i + 1 < argc)
            rootsFile = argv[++i];
        else if (!a.empty() && std::all_of(a.begin(), a.end(), ::isdigit))
            lines = std::atoll(a.c_str());
        else {
            std::fprintf(stderr, "usage: clickpath_bench [N] [--store FILE] [--trail-roots FILE]\n");
            return 2;
        }
    }
    ScriptedAnswers answers;
    quarn::SetMessageSink(&answers);
    fs::path data;
    if (store.empty()) {
        char pattern[] = "/tmp/quarn-clickpath-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        data = pattern;
        store = AnalyseGeneratedLog(data, lines);
        if (store.empty() || !fs::exists(store)) {
            std::fprintf(stderr, "no click-path store was written\n");
            return 1;
        }
    }

    // Every session with its page count.
    std::vector<std::int32_t> sessions;
    std::int32_t largest = -1, largestPages = -1;
    {
        quarn::DBInterface db;
        if (db.openDatabase(store) != 0) return 1;
        quarn::FieldList fields;
        if (db.getFieldsFromTable(store, quarn::kClickPathMasterTable, fields) != 0) return 1;
        quarn::DBResultSet all(fields);
        db.select(store, quarn::kClickPathMasterTable, all.getRecordSize(), all);
        for (bool more = all.moveFirst(); more; more = all.moveNext()) {
            const std::int32_t s = all.getLong(1);
            const int pages = static_cast<std::uint16_t>(all.getShort(9));
            sessions.push_back(s);
            if (pages > largestPages) {
                largestPages = pages;
                largest = s;
            }
        }
        db.closeDatabase(store);
    }
    if (sessions.empty()) return 1;

    std::vector<std::int32_t> sample;
    const std::size_t step = std::max<std::size_t>(1, sessions.size() / 1000);
    for (std::size_t i = 0; i < sessions.size(); i += step)
        sample.push_back(sessions[i]);
    sample.push_back(largest);
    std::vector<double> loads, navs;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        quarn::VisitLoader loader;
        const auto t0 = Clock::now();
        loader.LoadVisitor(store, sample[i]);
        const auto t1 = Clock::now();
        loader.ShowVisit(store, sample[(i + 1) % sample.size()]);
        const auto t2 = Clock::now();
        loads.push_back(Ms(t0, t1));
        navs.push_back(Ms(t1, t2));
    }
    std::printf("visitor_load visits=%zu median_ms=%.2f max_ms=%.2f\n", sample.size(), Median(loads),
                *std::max_element(loads.begin(), loads.end()));
    std::printf("visitor_nav visits=%zu median_ms=%.2f\n", navs.size(), Median(navs));

    {
        quarn::AverageClickTrail trail;
        const auto t0 = Clock::now();
        const bool built = trail.Build(store, sessions, {5, "", {}});
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("average_trail sessions=%zu roots=%zu wall_s=%.3f sessions_per_s=%.0f%s\n",
                    sessions.size(), trail.Roots().size(), wall, wall > 0 ? sessions.size() / wall : 0.0,
                    built ? "" : " failed");
        // The same counts straight from the store's rows: per visit, every root on a known page,
        // and every page child of a root that came through a referrer.
        std::map<std::int32_t, std::int64_t> expected;
        {
            quarn::DBInterface db;
            quarn::FieldList fields;
            std::map<std::int32_t, std::string> pages;
            quarn::ReadNumberedTexts(store, quarn::kPagesTable, [&](std::int32_t n, std::string_view t) {
                pages.emplace(n, std::string(t));
            });
            if (db.openDatabase(store) == 0 &&
                db.getFieldsFromTable(store, quarn::kClickPathDetailTable, fields) == 0) {
                quarn::DBResultSet all(fields);
                db.select(store, quarn::kClickPathDetailTable, all.getRecordSize(), all);
                std::map<std::int32_t, quarn::VisitDetailRows> byVisit;
                for (bool more = all.moveFirst(); more; more = all.moveNext()) {
                    quarn::VisitDetailRow r;
                    r.subId = static_cast<std::int16_t>(all.getLong(2));
                    r.parent = static_cast<std::int16_t>(all.getLong(3));
                    r.urlId = all.getLong(4);
                    r.ext = static_cast<std::uint16_t>(all.getShort(7));
                    byVisit[all.getLong(1)].emplace(r.subId, r);
                }
                for (const auto& [visit, rows] : byVisit) {
                    for (const auto& [id, root] : rows) {
                        if (root.parent != -1) continue;
                        if (!(root.ext & 1)) {
                            if (pages.count(root.urlId)) ++expected[root.urlId];
                            continue;
                        }
                        for (const auto& [cid, child] : rows)
                            if (cid != id && child.parent == id && !(child.ext & 1) &&
                                pages.count(child.urlId))
                                ++expected[child.urlId];
                    }
                }
                db.closeDatabase(store);
            }
        }
        std::map<std::int32_t, std::int64_t> got;
        for (const quarn::PAGE_TREE2* r : trail.Roots())
            got[r->pageId] += r->visitCount;
        std::printf("trail_check roots=%zu store_roots=%zu agree=%s\n", got.size(), expected.size(),
                    got == expected ? "yes" : "no");
        if (!rootsFile.empty()) {
            std::ofstream out(rootsFile);
            for (const quarn::PAGE_TREE2* r : quarn::OrderTrailRoots(trail.Roots()))
                out << r->visitCount << '\t' << r->timedCount << '\t' << (r->timedCount ? r->totalTime : 0)
                    << '\t' << r->pageText << '\n';
        }
    }

    {
        quarn::VisitorLineRequest request;
        request.store = store;
        request.ids = sessions;
        quarn::VisitorLines lines;
        const auto t0 = Clock::now();
        quarn::BuildVisitorLines(request, lines);
        quarn::VisitorListRows rows;
        rows.Fill(
            {&lines.lines, &lines.ids, &lines.flags, &lines.marked, &lines.addresses, lines.locationColumn});
        const auto t1 = Clock::now();
        std::vector<std::size_t> all(rows.Size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        const auto order = rows.SortedOrder(all, 2, false);
        const auto t2 = Clock::now();
        std::printf("visitor_list rows=%zu build_ms=%.1f sort_ms=%.1f\n", order.size(), Ms(t0, t1),
                    Ms(t1, t2));
    }
    quarn::SetMessageSink(nullptr);
    if (!data.empty()) {
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    return 0;
}
