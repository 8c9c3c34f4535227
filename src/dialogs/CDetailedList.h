// "Detail Regarding": the detail rows behind one report row, newest key first; its menu copies
// rows and, by report, shows a 404 row's raw log lines or the visitors behind a row.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/CResizingDialog.h"

class QAction;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace quarn {

struct DetailListContent {
    std::string title;  // "Detail for " and the report row's first cell
    std::string rowKey; // the report row's first cell
    std::vector<std::string> columnNames;
    std::vector<std::int32_t> columnTypes;
    // Keyed rows (equal keys keep their order) and, in the same order, each row's key of the
    // visitors behind it.
    std::multimap<std::int32_t, std::vector<std::string>> rows;
    std::multimap<std::int32_t, std::int32_t> rowData;
    bool rawLineRows = false; // reports 12 and 13: the last two cells are line numbers
};

inline constexpr const char* kSelectRowText = "You must select a row to use this option!";

class CDetailedList : public CResizingDialog {
    Q_OBJECT
  public:
    using RawLines = std::function<void(std::int32_t first, std::int32_t last)>;
    using ClickPath = std::function<void(std::int32_t rowData, const std::string& rowKey)>;

    CDetailedList(std::int32_t currentReport, DetailListContent content, QWidget* parent = nullptr);
    void SetRawLines(RawLines open) { rawLines_ = std::move(open); }
    void SetClickPath(ClickPath open) { clickPath_ = std::move(open); }

    // The menu's commands (the ids of the report list's menus).
    void RunCommand(int command);
    std::string CopyText(bool allRows) const;
    // The commands the menu offers for the current report, in menu order.
    std::vector<int> MenuCommands() const;

    QTableView& List() const { return *list_; }
    QStandardItemModel& Model() const { return *model_; }
    QAction& Action(int command) const;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::vector<int> SelectedRows() const;

    std::int32_t report_;
    DetailListContent content_;
    QTableView* list_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QLabel* hint_ = nullptr;
    std::vector<std::int32_t> itemData_; // per list row
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> rawLineMap_;
    std::size_t cellsPerRow_ = 0;
    std::vector<QAction*> actions_;
    RawLines rawLines_;
    ClickPath clickPath_;
    bool initialised_ = false;
};

} // namespace quarn
