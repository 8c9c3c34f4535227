// The report list pane of the main window (the right-hand pane under the caption line): the
// result table of the selected report as a sortable model, its row commands (copy, paid
// referrers, one session's click path, a robot's pages), its right-click menus, function keys
// and link cells.
//
// The frame creates one and keeps it for its lifetime; the report tree calls ShowReport when a
// report is selected and Clear when the tree is refilled.
#pragma once

#include <QTableView>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ReportListDocument.h"
#include "ui/ReportRowActions.h"

namespace quarn {

class CDaoViewDoc;
class ReportListModel;

class CDaoListView : public QTableView {
    Q_OBJECT
  public:
    // Above this many records a fill runs behind the progress dialog.
    static constexpr std::size_t kDirectFillRecords = 100000;

    explicit CDaoListView(CDaoViewDoc& doc, QWidget* parent = nullptr);
    ~CDaoListView() override;

    // Fills the list with the report's result table. Report 0 changes nothing; a report without
    // definition, a missing store or a failed read empties the list; Cancel of a long fill keeps
    // the list as it was.
    void ShowReport(std::int32_t reportId);
    // Shows the document's current report again (after F3, F7, F9 and price edits).
    void Refresh();
    // Empties the list.
    void Clear();
    // The report shown; -1 none.
    std::int32_t ShownReport() const { return shownReport_; }
    ReportListModel& Model() const { return *model_; }

    // ---- row commands (they act on the selection; false when nothing is selected) ----
    // Copies the shown texts of the selected rows, or of every row (also with no selection).
    bool CopyRows(bool allRows);
    std::string CopyText(bool allRows) const;
    std::string GetSelectedKey() const;
    bool TogglePaidReferrers();
    bool ShowSessionClickPath();
    // 0 when no row is selected, -1 otherwise.
    int DisplayPages();

    // ---- the view state that the keys change ----
    void CycleMailFilter();
    void CycleGoalValueMode();
    void ToggleAliasMode();
    int MailFilter() const;
    int GoalValueMode() const { return goalValueMode_; }
    // The price editor's no-suggestion switch: a shown cumulative goal's cost varies by key.
    bool GoalSubtractMode() const;

    // ---- actions ----
    // Runs a command of the shown report's menu as the context menu does.
    void RunMenuCommand(int command);
    // F2 .. F9 by the tree's current report; false when the key does nothing there.
    bool HandleFunctionKey(int fKey);
    // A left click on cell (model row, column): only link cells act.
    void ClickCell(int row, int column);
    // The menu of the shown report, its items disabled where no handler is installed.
    void FillMenu(QMenu& menu) const;

    // The windows of other row actions install their handlers here.
    RowActionHandlers& Handlers() { return handlers_; }
    // Document operations of the function keys that live elsewhere (price editor, month
    // chooser, click-abuse report, ...); a key without one does nothing.
    void SetKeyHandler(KeyAction action, std::function<void()> handler);
    // The one-visitor click-path window: shows the session when it holds any visit or hit and
    // says whether it did.
    using ClickPathWindow = std::function<bool(std::int32_t recordId, const std::filesystem::path& store,
                                               const std::string& identity)>;
    // The raw-log search: the line of an address at a time; otherFiles lets the user pick files.
    using LogLineSearch = std::function<std::optional<std::string>(const std::string& address,
                                                                   std::int32_t time, bool otherFiles)>;
    void SetSessionClickPathWindows(ClickPathWindow window, LogLineSearch search);
    // The page-aliases dialog F7 opens when no aliases file exists.
    void SetPageAliasesDialog(std::function<void()> dialog) { pageAliasesDialog_ = std::move(dialog); }
    // The quick date filter's converter while it is on (not owned).
    void SetDateWindow(DateWindowReport* window) { dateWindow_ = window; }
    DateWindowReport* DateWindow() const { return dateWindow_; }
    // The window of a robot's pages is shown through this (tests look at it instead).
    void SetPagesWindowHook(std::function<void(QDialog&)> hook) { pagesWindowHook_ = std::move(hook); }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void InstallOwnHandlers();
    void ShowContent(ReportListContent content);
    void SizeColumns();
    std::vector<int> SelectedRows() const;
    RowActionRequest Request(RowActionChoice choice, int column = -1) const;
    ReportListOptions Options() const;

    CDaoViewDoc& doc_;
    ReportListModel* model_ = nullptr;
    std::int32_t shownReport_ = -1;
    int goalValueMode_ = 0;
    RowActionHandlers handlers_;
    std::map<KeyAction, std::function<void()>> keyHandlers_;
    ClickPathWindow clickPathWindow_;
    LogLineSearch logLineSearch_;
    std::function<void()> pageAliasesDialog_;
    std::function<void(QDialog&)> pagesWindowHook_;
    DateWindowReport* dateWindow_ = nullptr;
};

// The report-36 messages.
inline constexpr const char* kNothingToDisplayQuestion =
    "The sole hits from this visitor are either hits on resource files or hits on some pages with error "
    "codes. "
    "There is nothing to display. Do you wish to fetch the original line from your log file?";
inline constexpr const char* kNoMatchingLineQuestion =
    "No line seems to match the ip and the date. Search in another log file?";
inline constexpr const char* kNoMatchingLine = "No line seems to match the ip and the date";
inline constexpr const char* kLineFound = "Line found:";
inline constexpr const char* kPaidReferrerHint = "You can now use the key F6 and scan for click fraud the "
                                                 "selected referrers the next time that you scan your log "
                                                 "file(s)";

} // namespace quarn
