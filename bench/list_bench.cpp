// The report list with a large report: builds a store whose report 21 holds 100,000 records
// (half of the referrers contain "mail") and times the list on the offscreen platform.
// Prints "list_model rows=... open_ms=... sort_ms=... filter_ms=...": open is ShowReport until
// the sorted list is painted once, sort one header click on another column, filter F3 (the
// mail-only rows) shown again.
// Usage: list_bench [--rows N]
//        list_bench --data DIR --report ID [--copy-all]
// The second form opens the document on DIR's "Quarn Data" (as run_bench --data leaves it),
// shows the report as the tree would and prints "list_report report=ID rows=N", then with
// --copy-all the text "Copy All Rows" puts on the clipboard.
#include <QApplication>
#include <QHeaderView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CDaoViewDoc.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultTables.h"
#include "ui/CDaoListView.h"
#include "ui/ReportListModel.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Questions get Yes (the 40,000 question: show every row); boxes go to stderr.
class YesAnswers final : public quarn::MessageSink {
  public:
    quarn::MsgAnswer Show(const std::string& text, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons buttons) override {
        if (buttons == quarn::MsgButtons::YesNo || buttons == quarn::MsgButtons::YesNoCancel)
            return quarn::MsgAnswer::Yes;
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return quarn::MsgAnswer::Ok;
    }
};

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The process's processor time in ms: on a busy machine it shows what the wall time hides.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Paint(quarn::CDaoListView& view) {
    view.viewport()->repaint();
    QApplication::processEvents();
}

bool WriteReferrers(const fs::path& store, const quarn::GlobalReportsDefinition& def, int rows) {
    quarn::DBInterface db;
    if (db.createDatabase(store) != 0 || db.openDatabase(store) != 0) return false;
    quarn::ResultTable t;
    if (!quarn::CreateResultTable(db, store, 21, def.columns, t)) return false;
    std::vector<std::vector<unsigned char>> records;
    records.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        records.push_back(t.NewRow(i + 1));
        unsigned char* r = records.back().data();
        for (const auto& c : t.columns) {
            unsigned char* p = r + c.offset;
            if (c.type == quarn::FT_TEXT) {
                const std::string key = (i % 2 ? "www.site" : "mail.host") + std::to_string(i) + ".example";
                const std::string text = c.code == 4 ? key : std::to_string(i % 97) + ".50";
                quarn::PutTextCell(p, c.width, text);
            } else if (c.width == 4) {
                quarn::le::PutI32(p, (i * 7919) % 100003);
            }
        }
    }
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : records)
        ptrs.push_back(r.data());
    const bool ok = db.insertRecords(store, t.name, ptrs, t.recordSize) == 0;
    db.closeDatabase(store);
    return ok;
}

int Synthetic(int rows) {
    char pattern[] = "/tmp/quarn-list-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path data = pattern;
    int rc = 0;
    {
        quarn::CDaoViewDoc doc(data / "Quarn Data");
        doc.SetProjectPaths();
        if (!doc.LoadProjectDatabase()) return 1;
        auto& def = doc.project.reportDefinitions.at(21);
        def.max_number_displayed = -1;
        fs::create_directories(doc.resultStorePath.parent_path());
        if (!WriteReferrers(doc.resultStorePath, def, rows)) {
            std::fprintf(stderr, "cannot write the store\n");
            rc = 1;
        } else {
            quarn::CDaoListView view(doc);
            view.resize(1000, 700);
            view.show();
            doc.currentReportId = 21;
            const double c0 = CpuMs();
            const auto t0 = Clock::now();
            view.ShowReport(21);
            Paint(view);
            const auto t1 = Clock::now();
            const double c1 = CpuMs();
            view.horizontalHeader()->sectionClicked(3);
            Paint(view);
            const auto t2 = Clock::now();
            const double c2 = CpuMs();
            view.HandleFunctionKey(3);
            Paint(view);
            const auto t3 = Clock::now();
            const double c3 = CpuMs();
            std::printf("list_model rows=%d open_ms=%.1f sort_ms=%.1f filter_ms=%.1f filtered_rows=%d "
                        "cpu_open_ms=%.1f cpu_sort_ms=%.1f cpu_filter_ms=%.1f\n",
                        view.Model().rowCount() == 0 ? 0 : rows, Ms(t0, t1), Ms(t1, t2), Ms(t2, t3),
                        view.Model().rowCount(), c1 - c0, c2 - c1, c3 - c2);
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    return rc;
}

int OnData(const fs::path& dir, int report, bool copyAll) {
    quarn::CDaoViewDoc doc(dir / "Quarn Data");
    if (!doc.OnNewDocument()) return 1;
    quarn::CDaoListView view(doc);
    view.resize(1000, 700);
    view.show();
    doc.currentReportId = report;
    view.ShowReport(report);
    std::printf("list_report report=%d rows=%d\n", report, view.Model().rowCount());
    if (copyAll) std::fputs(view.CopyText(true).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    YesAnswers answers;
    quarn::SetMessageSink(&answers);
    fs::path data;
    int report = -1, rows = 100000;
    bool copyAll = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (a == "--report" && i + 1 < argc)
            report = std::atoi(argv[++i]);
        else if (a == "--rows" && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (a == "--copy-all")
            copyAll = true;
        else {
            std::fprintf(stderr, "usage: list_bench [--rows N] | --data DIR --report ID [--copy-all]\n");
            return 2;
        }
    }
    const int rc = data.empty() ? Synthetic(rows) : OnData(data, report, copyAll);
    quarn::SetMessageSink(nullptr);
    return rc;
}
