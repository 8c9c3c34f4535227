// The visitor windows a chart opens on a clicked point: one visitor's click path, or the
// visitor list of the point's visitors.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/CSelectClickPath.h"
#include "output/PointVisitorRows.h"
#include "ui/ChartWindowsInstall.h"

namespace quarn {

class CDaoViewDoc;
class QuarnStartup;

// The visitor list's lines of a point: the rows as built, the visit of every row that is
// neither an AOL group nor a visitor without a record, the detail text as the row key.
CSelectClickPath::Source PointVisitorSource(const PointVisitorRows& rows,
                                            const std::vector<std::int32_t>& visitors,
                                            const std::string& detail);

// The hooks that open the click-path windows of the project from a chart point (the detail
// list of a grouped row is not among them: the report list installs its own).
ChartWindowHooks ChartVisitorWindows(CDaoViewDoc& doc, QWidget* parent);
// The same for the main window's report list.
ChartWindowHooks ChartVisitorWindows(QuarnStartup& app);

} // namespace quarn
