// The report list pane of the main window (the right-hand pane under the caption line).
//
// The frame creates one and keeps it for its lifetime; the report tree calls ShowReport when a
// report is selected and Clear when the tree is refilled. The rows, their model and the row
// actions are built on this class by the report list itself; until then it shows nothing.
#pragma once

#include <QTableView>
#include <cstdint>

namespace quarn {

class CDaoViewDoc;

class CDaoListView : public QTableView {
public:
    explicit CDaoListView(CDaoViewDoc& doc, QWidget* parent = nullptr);
    // Fills the list with the report's result table (report id 0 or one without a definition
    // leaves it empty).
    void ShowReport(std::int32_t reportId);
    // Empties the list.
    void Clear();
    // The report shown; -1 none.
    std::int32_t ShownReport() const { return shownReport_; }

protected:
    CDaoViewDoc& doc_;
    std::int32_t shownReport_ = -1;
};

} // namespace quarn
