// run_bench's users' details steps, after the analysis: the import of a users' details file as
// Parse does it (its messages on stderr), and the build of the custom report (report 42) with
// every column the details offer.
//   --import-users FILE [--users-separator tab|;|,] [--generate-users N]
//   --custom-report KIND [--custom-value TEXT] [--custom-from YYYY/MM/DD] [--custom-to YYYY/MM/DD]
// --generate-users N first writes FILE with N users of the generated log (half by user name,
// half by address and time); it needs the generated log.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CDaoViewDoc.h"
#include "app/CustomReportRun.h"
#include "config/StandardReports.h"
#include "reports/ResultReader.h"

namespace quarn::bench {

struct UsersBenchOptions {
    std::filesystem::path importFile;
    char separator = '\t';
    int generateUsers = 0;
    int customKind = 0; // 0: no build
    std::string customValue, customFrom, customTo;
    bool Wanted() const { return !importFile.empty() || customKind != 0; }
};

// Takes argv[i] (and its value) when it is one of the options above; false otherwise. bad is
// set when the option's value is wrong.
inline bool TakeUsersBenchOption(int argc, char** argv, int& i, UsersBenchOptions& o, bool& bad) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[i + 1];
    if (a == "--import-users") {
        o.importFile = std::filesystem::absolute(v);
    } else if (a == "--users-separator") {
        if (v != "tab" && v != ";" && v != ",") bad = true;
        o.separator = v == "tab" ? '\t' : v[0];
    } else if (a == "--generate-users") {
        o.generateUsers = std::atoi(v.c_str());
    } else if (a == "--custom-report") {
        o.customKind = std::atoi(v.c_str());
        if (o.customKind < 1 || o.customKind > 4) bad = true;
    } else if (a == "--custom-value") {
        o.customValue = v;
    } else if (a == "--custom-from") {
        o.customFrom = v;
    } else if (a == "--custom-to") {
        o.customTo = v;
    } else {
        return false;
    }
    ++i;
    return true;
}

// The import, then the build (also after a refused import); 0 when every asked step ran.
inline int RunUsersBench(CDaoViewDoc& doc, const UsersBenchOptions& o) {
    using Clock = std::chrono::steady_clock;
    int rc = 0;
    if (!o.importFile.empty()) {
        UsersImportProgress progress;
        const auto t0 = Clock::now();
        const UsersImportResult r =
            ImportUsers(UsersImportRequestOf(doc, o.importFile, o.separator), progress);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        for (const std::string& m : r.messages)
            std::fprintf(stderr, "import: %s\n", m.c_str());
        if (r.completed)
            std::printf("import_users lines=%d users=%d unmatched=%zu wall_s=%.3f lines_per_s=%.0f\n",
                        r.lines, r.users, r.messages.size(), wall, wall > 0 ? r.lines / wall : 0.0);
        else
            std::printf("import_users refused=1\n");
    }
    if (o.customKind != 0) {
        CustomCondition c;
        c.kind = o.customKind;
        c.value = o.customValue;
        if ((!o.customFrom.empty() && !ParseDateText(o.customFrom, false, c.from)) ||
            (!o.customTo.empty() && !ParseDateText(o.customTo, true, c.to))) {
            std::fprintf(stderr, "Wrong date format: %s %s\n", o.customFrom.c_str(), o.customTo.c_str());
            return 2;
        }
        const CustomReportRequest request = CustomReportRequestOf(doc, c, OfferedCustomColumns(doc));
        const auto t0 = Clock::now();
        const CustomReportOutcome out =
            RunCustomReport(request, CustomReportStore(doc), CustomReportRefsFile(doc));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        // What the report list will read back.
        auto stored = ResultReader::Open(CustomReportStore(doc), kCustomReportId, nullptr);
        std::printf("custom_report rows=%d sessions=%d columns=%zu written=%d stored_rows=%lld wall_s=%.3f "
                    "selected=%lld selected_per_s=%.0f\n",
                    out.rows, out.sessions, request.columns.size(), out.written ? 1 : 0,
                    stored ? static_cast<long long>(stored->RowCount()) : -1LL, wall,
                    static_cast<long long>(out.selected), wall > 0 ? out.selected / wall : 0.0);
        if (!out.written) rc = 1;
    }
    return rc;
}

} // namespace quarn::bench
