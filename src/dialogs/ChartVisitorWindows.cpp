#include "dialogs/ChartVisitorWindows.h"

#include <algorithm>

#include "app/CDaoViewDoc.h"
#include "clickpath/VisitorLines.h"
#include "dialogs/ClickPathWindowsInstall.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "util/ClientAddress.h"

namespace quarn {

CSelectClickPath::Source PointVisitorSource(const PointVisitorRows& rows,
                                            const std::vector<std::int32_t>& visitors,
                                            const std::string& detail) {
    CSelectClickPath::Source source;
    source.lines = rows.rows;
    for (std::int32_t visitor : visitors) {
        if (visitor == -1 ||
            std::find(rows.missing.begin(), rows.missing.end(), visitor) != rows.missing.end())
            continue;
        source.visitNumbers.push_back(visitor);
        source.flags.push_back(0);
    }
    for (const std::vector<std::string>& line : rows.rows)
        if (!line.empty() && line.front() != kAolGroupText) source.keys.push_back(line.front());
    source.rowKey = detail;
    return source;
}

ChartWindowHooks ChartVisitorWindows(CDaoViewDoc& doc, QWidget* parent) {
    ChartWindowHooks hooks;
    hooks.oneVisitor = [&doc, parent](std::int32_t visitor, const std::filesystem::path& store) {
        const Ipv6RecordFile ipv6(store.parent_path());
        const ClickPathContext context = ClickPathContextOf(doc, &ipv6);
        std::uint16_t pages = 0;
        ShowVisitWindow(context, visitor, store, pages, parent);
    };
    hooks.visitorList = [&doc, parent](const std::filesystem::path& store, const PointVisitorRows& rows,
                                       const std::vector<std::int32_t>& visitors, const std::string& detail) {
        const Ipv6RecordFile ipv6(store.parent_path());
        const ClickPathContext context = ClickPathContextOf(doc, &ipv6);
        ShowVisitorList(doc, context, PointVisitorSource(rows, visitors, detail), store, parent);
    };
    return hooks;
}

ChartWindowHooks ChartVisitorWindows(QuarnStartup& app) {
    return ChartVisitorWindows(*app.document(), &app.frame()->List());
}

} // namespace quarn
