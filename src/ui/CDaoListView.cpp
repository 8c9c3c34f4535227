#include "ui/CDaoListView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <fstream>

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "reports/SpiderPages.h"
#include "scan/ScanFiles.h"
#include "scan/ScanProgress.h"
#include "ui/CListCtrlEx.h"
#include "ui/CPagesFromSpider.h"
#include "ui/CProgressDlg.h"
#include "ui/ReportListModel.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr const char* kLoadingText = "Loading the report rows";

// Cells of a report-36 row: the time of the first hit, the identity, the address, the session.
constexpr std::size_t kSessionTimeCell = 0;
constexpr std::size_t kSessionIdentityCell = 1;
constexpr std::size_t kSessionAddressCell = 2;
constexpr std::size_t kSessionRecordCell = 11;

QString FromAnsi(std::string_view s) { return QString::fromUtf8(AnsiToUtf8(s)); }

void AddMenuItems(QMenu& menu, const std::vector<RowMenuItem>& items, std::int32_t report,
                  const RowActionHandlers& handlers) {
    for (const RowMenuItem& item : items) {
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(FromAnsi(item.text));
            AddMenuItems(*sub, item.submenu, report, handlers);
            continue;
        }
        QAction* action = menu.addAction(FromAnsi(item.text));
        action->setData(item.command);
        action->setEnabled(handlers.Installed(ActionForMenuCommand(report, item.command).action));
    }
}

} // namespace

CDaoListView::CDaoListView(CDaoViewDoc& doc, QWidget* parent) : QTableView(parent), doc_(doc) {
    setObjectName(QStringLiteral("reportList"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setMouseTracking(true);
    verticalHeader()->hide();
    model_ = new ReportListModel(this);
    setModel(model_);
    setItemDelegate(new CListCtrlExDelegate(this));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, model_, &ReportListModel::SortByHeader);
    InstallOwnHandlers();
}

CDaoListView::~CDaoListView() = default;

void CDaoListView::InstallOwnHandlers() {
    handlers_.copyRows = [this](const RowActionRequest& r) {
        CopyRows(r.choice.action == RowAction::CopyAll);
    };
    handlers_.togglePaid = [this](const RowActionRequest&) { TogglePaidReferrers(); };
    handlers_.displayPages = [this](const RowActionRequest&) { DisplayPages(); };
}

void CDaoListView::SetSessionClickPathWindows(ClickPathWindow window, LogLineSearch search) {
    clickPathWindow_ = std::move(window);
    logLineSearch_ = std::move(search);
    if (clickPathWindow_)
        handlers_.sessionClickPath = [this](const RowActionRequest&) { ShowSessionClickPath(); };
    else
        handlers_.sessionClickPath = nullptr;
}

void CDaoListView::SetKeyHandler(KeyAction action, std::function<void()> handler) {
    keyHandlers_[action] = std::move(handler);
}

ReportListOptions CDaoListView::Options() const {
    ReportListOptions options;
    options.mailFilter = MailFilter();
    options.goalValueMode = goalValueMode_;
    options.dateWindow = dateWindow_;
    return options;
}

int CDaoListView::MailFilter() const { return doc_.viewFlags.mailFilter; }

bool CDaoListView::GoalSubtractMode() const {
    return model_->Content() != nullptr && model_->Content()->goalSubtractMode;
}

// ---- filling -------------------------------------------------------------------------------

void CDaoListView::ShowReport(std::int32_t reportId) {
    doc_.SetReferrerHelpMode(0);
    if (reportId == 0) return;
    const auto goOn = [] { return AskYesNo(kManyRowsQuestion); };
    ReportListOptions options = Options();
    ReportListLoad load;
    const std::optional<std::size_t> count = ReportRecordCount(doc_, reportId);
    if (count && *count > kDirectFillRecords) {
        TheScanProgress().Reset();
        bool cancelled = false;
        JobRequest request;
        request.jobText = kLoadingText;
        CProgressDlg dialog(
            request,
            [&](JobKind, JobHost& host) {
                options.cancelled = [&host] { return host.CancelRequested(); };
                load = LoadReportList(doc_, reportId, options, goOn);
                cancelled = host.CancelRequested();
            },
            this);
        dialog.Run();
        TheScanProgress().Reset();
        if (cancelled) return; // the previous list stays
    } else {
        load = LoadReportList(doc_, reportId, options, goOn);
    }
    if (load.outcome == ReportListOutcome::Unchanged) return;
    if (load.outcome == ReportListOutcome::Cleared) {
        Clear();
        return;
    }
    shownReport_ = reportId;
    ShowContent(std::move(load.content));
}

void CDaoListView::Refresh() { ShowReport(doc_.currentReportId); }

void CDaoListView::ShowContent(ReportListContent content) {
    model_->SetContent(std::move(content));
    SizeColumns();
    ApplyReportListFlags(doc_, *model_->Content(), Options());
}

void CDaoListView::SizeColumns() {
    const ReportListContent* content = model_->Content();
    if (content == nullptr) return;
    bool twoLines = false;
    for (const ReportListColumn& c : content->columns)
        twoLines = twoLines || c.caption.find('\n') != std::string::npos;
    // A serif header over the rows; two-line captions get the larger size. The sizes stay in
    // proportion to the rows' font, which a 19-point header over 9-point rows was not.
    QFont headerFont(twoLines ? QStringLiteral("MS Serif") : QStringLiteral("Times New Roman"));
    headerFont.setPointSize(twoLines ? 12 : 9);
    horizontalHeader()->setFont(headerFont);
    const QFontMetrics metrics(font());
    const QFontMetrics headerMetrics(headerFont);
    for (int c = 0; c < static_cast<int>(content->columns.size()); ++c) {
        const ReportListColumn& col = content->columns[static_cast<std::size_t>(c)];
        int width = col.fixedWidth;
        if (width == 0) {
            const std::string sample =
                col.widthSample.empty() ? col.caption.substr(0, col.caption.find('\n')) : col.widthSample;
            width = metrics.horizontalAdvance(FromAnsi(sample)) + 15;
        }
        // The header's font is larger than the rows': a caption is never cut.
        for (const QString& line : FromAnsi(col.caption).split(QLatin1Char('\n')))
            width = std::max(width, headerMetrics.horizontalAdvance(line) + 15);
        setColumnWidth(c, width);
    }
}

void CDaoListView::Clear() {
    model_->Clear();
    shownReport_ = -1;
}

// ---- row commands ----------------------------------------------------------------------------

std::vector<int> CDaoListView::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string CDaoListView::CopyText(bool allRows) const {
    const ReportListContent* content = model_->Content();
    if (content == nullptr) return {};
    std::vector<const ListViewRow*> rows;
    if (allRows) {
        for (int r = 0; r < model_->rowCount(); ++r)
            rows.push_back(model_->RowAt(r));
    } else {
        for (int r : SelectedRows())
            rows.push_back(model_->RowAt(r));
    }
    if (rows.empty()) return {};
    std::vector<std::size_t> cells;
    for (const ReportListColumn& c : content->columns)
        cells.push_back(c.cell);
    return CopyRowsText(rows, cells);
}

bool CDaoListView::CopyRows(bool allRows) {
    const std::string text = CopyText(allRows);
    if (text.empty()) return false;
    QApplication::clipboard()->setText(QString::fromUtf8(text));
    return true;
}

std::string CDaoListView::GetSelectedKey() const {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return {};
    return std::string(model_->RowAt(rows.front())->Text(0));
}

bool CDaoListView::TogglePaidReferrers() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return false;
    const bool noneBefore = doc_.run.goals.markedReferrers.empty();
    std::set<std::string> added, removed;
    for (int r : rows) {
        ListViewRow* row = model_->MutableRowAt(r);
        const std::string key(row->Text(0));
        if (row->paidMark) {
            removed.insert(key);
            row->paidMark = false;
        } else {
            added.insert(key);
            row->paidMark = true;
        }
    }
    SavePaidReferrers(doc_, added, removed);
    emit model_->dataChanged(model_->index(0, 0),
                             model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
    if (noneBefore) ShowMessage(kPaidReferrerHint, MsgIcon::Information);
    return true;
}

bool CDaoListView::ShowSessionClickPath() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !clickPathWindow_) return false;
    const ListViewRow& row = *model_->RowAt(rows.front());
    const std::string identity(row.Text(kSessionIdentityCell));
    const std::int32_t recordId = static_cast<std::int32_t>(
        std::strtol(std::string(row.Text(kSessionRecordCell)).c_str(), nullptr, 10));
    const auto files = ViewClickPathFiles(ViewStorePathsOf(doc_), shownReport_);
    if (clickPathWindow_(recordId, files.clickPathStore, identity)) return true;
    if (!logLineSearch_ || !AskYesNo(kNothingToDisplayQuestion)) return true;
    const std::int32_t time = ParseLogDateTime(row.Text(kSessionTimeCell));
    const std::string address(row.Text(kSessionAddressCell));
    if (auto line = logLineSearch_(address, time, false)) {
        ShowMessage(std::string(kLineFound) + *line, MsgIcon::Information);
        return true;
    }
    if (!AskYesNo(kNoMatchingLineQuestion)) return true;
    if (auto line = logLineSearch_(address, time, true))
        ShowMessage(std::string(kLineFound) + *line, MsgIcon::Information);
    else
        ShowMessage(kNoMatchingLine, MsgIcon::Information);
    return true;
}

int CDaoListView::DisplayPages() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return 0;
    const ListViewRow& row = *model_->RowAt(rows.front());
    const std::string name(row.Text(0));
    const RowClickPathFiles files = ViewClickPathFiles(ViewStorePathsOf(doc_), shownReport_);
    std::vector<std::int32_t> ids;
    CollectRowClickPathIds(shownReport_, row.primaryKey, files.refsStore, ids, files.cumulativeRefs, name,
                           dateWindow_);
    const auto pages = CollectSessionPages(files.clickPathStore, ids);
    if (!pages) return -1;
    CPagesFromSpider window(&doc_, *pages, this);
    window.SetSpiderName(name);
    if (pagesWindowHook_)
        pagesWindowHook_(window);
    else
        window.exec();
    return -1;
}

// ---- view state ------------------------------------------------------------------------------

void CDaoListView::CycleMailFilter() { doc_.viewFlags.mailFilter = (doc_.viewFlags.mailFilter + 1) % 3; }

void CDaoListView::CycleGoalValueMode() { goalValueMode_ = (goalValueMode_ + 1) % 4; }

void CDaoListView::ToggleAliasMode() {
    if (doc_.Settings().aliasMode) {
        doc_.SaveAliasMode(false);
        Refresh();
        doc_.UpdateKeyHelpLine();
        return;
    }
    const std::filesystem::path folder = PageAliasesFolder(doc_.resultFolder, doc_.GetProjectFolder());
    if (doc_.pageAliases.empty()) {
        std::ifstream file(folder / "aliases", std::ios::binary);
        if (!file) {
            if (pageAliasesDialog_) pageAliasesDialog_();
        } else {
            file.close();
            LoadPageAliases(doc_.pageAliases, folder);
        }
    }
    doc_.SaveAliasMode(true);
    if (doc_.Settings().aliasMode) {
        Refresh();
        doc_.UpdateKeyHelpLine();
    }
}

// ---- actions -----------------------------------------------------------------------------------

RowActionRequest CDaoListView::Request(RowActionChoice choice, int column) const {
    RowActionRequest request;
    request.shownReport = shownReport_;
    request.choice = choice;
    request.column = column;
    for (int r : SelectedRows())
        request.rows.push_back(model_->RowAt(r));
    return request;
}

void CDaoListView::RunMenuCommand(int command) {
    const RowActionRequest request = Request(ActionForMenuCommand(shownReport_, command));
    if (request.choice.action == RowAction::None) return;
    // Every row action but the copy of all rows needs a selected row.
    if (request.rows.empty() && request.choice.action != RowAction::CopyAll) return;
    handlers_.Run(request);
}

void CDaoListView::FillMenu(QMenu& menu) const {
    AddMenuItems(menu, RowMenuById(RowMenuIdFor(shownReport_)).items, shownReport_, handlers_);
}

void CDaoListView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    FillMenu(menu);
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen != nullptr) RunMenuCommand(chosen->data().toInt());
}

bool CDaoListView::HandleFunctionKey(int fKey) {
    RowKeyState state;
    state.currentReport = doc_.currentReportId;
    state.cumulativeMode = doc_.GetCumulativeMode();
    state.goalValueFlag = doc_.viewFlags.goalValue != 0;
    state.pageColumnFlag = doc_.viewFlags.pageColumns;
    std::error_code ec;
    state.keywordUsersFile = std::filesystem::is_regular_file(
        ClickPathStorePath(doc_.runStorePath).parent_path() / "keywords_usrs", ec);
    state.hasPaidReferrers = !doc_.run.goals.markedReferrers.empty();
    const KeyAction action = ActionForKey(fKey, state);
    auto handler = keyHandlers_.find(action);
    const bool installed = handler != keyHandlers_.end() && handler->second;
    switch (action) {
    case KeyAction::None:
        return false;
    case KeyAction::CycleMailFilter:
        CycleMailFilter();
        Refresh();
        doc_.UpdateReferrerKeyHelpLine();
        doc_.UpdateKeyHelpLine();
        return true;
    case KeyAction::CycleGoalValue:
        CycleGoalValueMode();
        Refresh();
        return true;
    case KeyAction::ToggleAliasMode:
        ToggleAliasMode();
        return true;
    case KeyAction::EditPriceThenCycleGoal:
        if (!installed) return false;
        handler->second();
        Refresh();
        CycleGoalValueMode();
        Refresh();
        return true;
    default:
        if (!installed) return false;
        handler->second();
        return true;
    }
}

void CDaoListView::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    const int key = event->key();
    if (key >= Qt::Key_F2 && key <= Qt::Key_F9 && HandleFunctionKey(key - Qt::Key_F1 + 1)) event->accept();
}

void CDaoListView::ClickCell(int row, int column) {
    const ListViewRow* r = model_->RowAt(row);
    if (r == nullptr || !r->HasLinkInColumn(column)) return;
    RowActionRequest request;
    request.shownReport = shownReport_;
    request.choice = ActionForLinkClick(shownReport_, r->hasDetail);
    request.rows = {r};
    request.column = column;
    handlers_.Run(request);
}

void CDaoListView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->pos());
    const bool link = index.isValid() && index.data(ListRole::kLink).toBool() &&
                      InLinkArea(event->pos(), visualRect(index));
    if (link)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void CDaoListView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const ListCell cell = SubItemHitTest(*this, event->pos());
    if (cell.row >= 0) ClickCell(cell.row, cell.column);
}

} // namespace quarn
