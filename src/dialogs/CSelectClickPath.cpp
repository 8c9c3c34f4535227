#include "dialogs/CSelectClickPath.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <QFontMetrics>
#include <algorithm>

#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "ui/CDaoListView.h"
#include "ui/ReportRowActions.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr int kCmdFlagSpider = 32849;
constexpr int kCmdConfirmOrange = 32859;
constexpr int kCmdOnlySpiders = 32861;
constexpr int kCmdAllRecords = 32862;

bool& LegendShown() {
    static bool shown = false;
    return shown;
}

} // namespace

// ---- model ---------------------------------------------------------------------------------

VisitorListModel::VisitorListModel(VisitorListRows& rows, std::vector<QString> headers, bool starMarked,
                                   QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), headers_(std::move(headers)), starMarked_(starMarked) {
    for (std::size_t i = 0; i < rows_.Size(); ++i)
        order_.push_back(i);
}

int VisitorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int VisitorListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant VisitorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ListViewRow& row = rows_.Row(KeptRow(index.row()));
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole) {
        if (column >= rows_.VisibleCells()) return QString();
        QString text = QString::fromUtf8(rows_.ShownText(KeptRow(index.row()), column));
        if (column == 0 && row.marked && starMarked_) text.prepend(QLatin1Char('*'));
        return text;
    }
    if (role == Qt::ForegroundRole) {
        if (row.flaggedSpider) return QColor(60, 250, 220);
        if (row.possibleSpider) return QColor(255, 155, 0);
        return QColor(Qt::black);
    }
    if (role == Qt::TextAlignmentRole) {
        if (column == 1) return int(Qt::AlignCenter);
        if (column == 2 || column == 3) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant VisitorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(headers_.size()))
        return {};
    return headers_[static_cast<std::size_t>(section)];
}

void VisitorListModel::SetOrder(std::vector<std::size_t> order) {
    beginResetModel();
    order_ = std::move(order);
    endResetModel();
}

void VisitorListModel::MarksChanged() {
    if (order_.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

// ---- window --------------------------------------------------------------------------------

CSelectClickPath::CSelectClickPath(const ClickPathContext& context, Source source, QWidget* parent)
    : CResizingDialog(parent), context_(context), source_(std::move(source)) {
    setObjectName(QStringLiteral("clickPath"));
    setWindowTitle(QStringLiteral("Click Path"));
    VisitorListSortFlags().fill(false);
    rows_.Fill({&source_.lines, &source_.visitNumbers, &source_.flags, &source_.marked, &source_.keys,
                source_.cityColumn});
    std::vector<QString> headers{source_.column0Mode == 2 ? QStringLiteral("Cookie/IP")
                                                          : QStringLiteral("IP"),
                                 QStringLiteral("Time In"),
                                 QStringLiteral("Nb Pages"),
                                 QStringLiteral("Nb Hits-Files"),
                                 QStringLiteral("Country"),
                                 QStringLiteral("Referer (landing page/file)")};
    if (source_.cityColumn)
        headers.push_back(context_.organisationDbOpen ? QStringLiteral("City/Organisation")
                                                      : QStringLiteral("City"));
    const bool star = context_.currentReport == 39;
    for (std::size_t i = 0; i < rows_.Size() && star; ++i)
        marked_ = marked_ || rows_.Row(i).marked;
    model_ = new VisitorListModel(rows_, headers, star, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Select the desired element and double-click to view the user path"), this));
    layout->addWidget(new QLabel(QStringLiteral("(click on a column header to sort)"), this));
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("visitors"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    const int widths[] = {100, 140, 60, 75, 150, 150, 150};
    // Each column at least as wide as its caption, the last one taking the rest of the list.
    const QFontMetrics captions(list_->horizontalHeader()->font());
    for (int c = 0; c < static_cast<int>(headers.size()); ++c)
        list_->setColumnWidth(c, std::max(widths[c], captions.horizontalAdvance(headers[c]) + 16));
    list_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list_, 1);
    hint1_ = new QLabel(
        QStringLiteral("Right click on a line to cut and paste one or several rows or to flag a new spider"),
        this);
    hint2_ = new QLabel(QStringLiteral("F8: compute average click path for all"), this);
    layout->addWidget(hint1_);
    layout->addWidget(hint2_);
    layout->addWidget(new QLabel(QStringLiteral("*orange lines: possible extra spiders not yet in  the "
                                                "database (right click on line to confirm a spider)"),
                                 this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("exit"));
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { OnClickVisitor(index.row()); });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSelectClickPath::OnHeaderClick);

    const std::pair<int, const char*> commands[] = {
        {kCmdCopyRows, "Copy One Row To ClipBoard"},
        {kCmdCopyAllRows, "Copy All Rows To ClipBoard"},
        {kCmdFlagSpider, "Flag current visitor IP/cookie as a spider"},
        {kCmdConfirmOrange, "Confirm all orange lines as spiders"},
        {kCmdOnlySpiders, "Display only possible extra spiders"},
        {kCmdAllRecords, "Display all records"},
    };
    for (const auto& [id, text] : commands) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        action->setData(id);
        actions_.push_back(action);
    }
    connect(&Action(kCmdCopyRows), &QAction::triggered, this, [this] { CopyRows(false); });
    connect(&Action(kCmdCopyAllRows), &QAction::triggered, this, [this] { CopyRows(true); });
    connect(&Action(kCmdFlagSpider), &QAction::triggered, this, [this] { FlagCurrentVisitor(); });
    connect(&Action(kCmdConfirmOrange), &QAction::triggered, this, [this] { ConfirmOrangeLines(); });
    connect(&Action(kCmdOnlySpiders), &QAction::triggered, this, [this] { DisplayPossibleSpiders(true); });
    connect(&Action(kCmdAllRecords), &QAction::triggered, this, [this] { DisplayPossibleSpiders(false); });
    // The spider commands stay disabled until the spider dialogs are handed to the window.
    Action(kCmdFlagSpider).setEnabled(false);
    Action(kCmdConfirmOrange).setEnabled(false);
    f8_ = new QAction(QStringLiteral("Average Click Trail"), this);
    f8_->setShortcut(Qt::Key_F8);
    f8_->setShortcutContext(Qt::WindowShortcut);
    f8_->setEnabled(false);
    addAction(f8_);
    connect(f8_, &QAction::triggered, this, [this] {
        if (averageTrail_) averageTrail_(*this);
    });
    resize(860, 480);
    Sort(source_.column0Mode == 2 ? 0 : 2, true);
}

void CSelectClickPath::SetAverageTrail(AverageTrail trail) {
    averageTrail_ = std::move(trail);
    f8_->setEnabled(averageTrail_ != nullptr);
}

void CSelectClickPath::SetSpiderDialogs(VisitorSpiderDialogs* dialogs,
                                        std::filesystem::path robotListFolder) {
    spiders_ = dialogs;
    robotFolder_ = std::move(robotListFolder);
    Action(kCmdFlagSpider).setEnabled(spiders_ != nullptr);
    Action(kCmdConfirmOrange).setEnabled(spiders_ != nullptr);
}

void CSelectClickPath::MarkFlagged(const std::vector<ProposedSpiderRange>& ranges) {
    std::set<std::int32_t> covered;
    for (const ProposedSpiderRange& r : ranges)
        covered.insert(r.visits.begin(), r.visits.end());
    for (std::size_t i = 0; i < rows_.Size(); ++i)
        if (covered.count(rows_.Row(i).visitNumber)) rows_.Row(i).flaggedSpider = 1;
    model_->MarksChanged();
}

void CSelectClickPath::FlagCurrentVisitor() {
    if (!spiders_) return;
    const bool search = AskYesNo(kUserAgentQuestion);
    const QModelIndex current = list_->currentIndex();
    const ListViewRow* row = current.isValid() ? &rows_.Row(model_->KeptRow(current.row())) : nullptr;
    std::string address, pattern;
    std::vector<ProposedSpiderRange> ranges;
    if (row) {
        address = std::string(row->Text(0));
        if (search) {
            pattern = spiders_->FindUserAgent(address);
            if (pattern.empty()) ShowMessage(kNoPatternText, MsgIcon::Information);
        }
        if (row->visitNumber >= 0) ranges = ProposeSpidersFromRobotList(robotFolder_, {row->visitNumber});
    }
    const ProposedSpiderRange* range =
        !ranges.empty() && ranges[0].first != ranges[0].last ? &ranges[0] : nullptr;
    if (!spiders_->AddSpider(address, pattern, range)) return;
    ShowMessage(kSpiderAddedText, MsgIcon::Information);
    if (row) MarkFlagged(ranges);
}

void CSelectClickPath::ConfirmOrangeLines() {
    if (!spiders_) return;
    std::vector<std::int32_t> visits;
    for (std::size_t kept : model_->Order())
        if (rows_.Row(kept).visitNumber >= 0) visits.push_back(rows_.Row(kept).visitNumber);
    const std::vector<ProposedSpiderRange> ranges = ProposeSpidersFromRobotList(robotFolder_, visits);
    if (!spiders_->AddBulkSpiders(ranges)) return;
    MarkFlagged(ranges);
}

QAction& CSelectClickPath::Action(int command) const {
    for (QAction* a : actions_)
        if (a->data().toInt() == command) return *a;
    return *actions_.front();
}

void CSelectClickPath::OnInitDialog() {
    CResizingDialog::OnInitDialog();
    firstHeight_ = height();
    if (marked_ && !LegendShown()) {
        LegendShown() = true;
        ShowMessage(kMarkedLegend, MsgIcon::Information);
    }
}

void CSelectClickPath::Sort(int column, bool flip) {
    auto& flags = VisitorListSortFlags();
    const bool ascending = column >= 0 && column < 10 && flags[static_cast<std::size_t>(column)];
    model_->SetOrder(rows_.SortedOrder(model_->Order(), column, ascending));
    if (flip && column >= 0 && column < 10) flags[static_cast<std::size_t>(column)] = !ascending;
}

void CSelectClickPath::OnHeaderClick(int column) { Sort(column, true); }

std::vector<std::size_t> CSelectClickPath::SelectedKeptRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::size_t> kept;
    for (int r : rows)
        kept.push_back(model_->KeptRow(r));
    return kept;
}

std::string CSelectClickPath::CopyText(bool allRows) const {
    const std::vector<std::size_t> rows = allRows ? model_->Order() : SelectedKeptRows();
    return rows_.CopyText(rows);
}

bool CSelectClickPath::CopyRows(bool allRows) {
    if (SelectedKeptRows().empty()) return false;
    QApplication::clipboard()->setText(QString::fromUtf8(CopyText(allRows)));
    return true;
}

void CSelectClickPath::DisplayPossibleSpiders(bool only) {
    displayMode_ = only ? 1 : 2;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows_.Size(); ++i)
        if (!only || rows_.Row(i).possibleSpider) order.push_back(i);
    model_->SetOrder(std::move(order));
    Sort(only ? 0 : 1, false);
}

void CSelectClickPath::OnClickVisitor(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const ListViewRow& kept = rows_.Row(model_->KeptRow(row));
    if (kept.Text(0) == kAolGroupText) return;
    // The visit of the row itself: a walk by source position would count AOL group lines,
    // which have no visit, and open the visit of another row.
    if (kept.visitNumber < 0 || !visitWindow_) return;
    std::uint16_t nbPages = 0;
    if (visitWindow_(kept.visitNumber, nbPages)) return;
    if (nbPages >= 2000) {
        ShowMessage(kPagesLimitText);
        return;
    }
    if (!logLineSearch_ || !AskYesNo(kNothingToDisplayQuestion)) return;
    const std::string address = kept.Key();
    const std::int32_t time = ParseLogDateTime(kept.Text(1));
    if (auto line = logLineSearch_(address, time, false)) {
        ShowMessage(std::string(kLineFound) + *line, MsgIcon::Information);
        return;
    }
    if (!AskYesNo(kNoMatchingLineQuestion)) return;
    if (auto line = logLineSearch_(address, time, true))
        ShowMessage(std::string(kLineFound) + *line, MsgIcon::Information);
    else
        ShowMessage(kNoMatchingLine, MsgIcon::Information);
}

void CSelectClickPath::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (QAction* a : actions_) {
        const int id = a->data().toInt();
        if ((id == kCmdOnlySpiders && displayMode_ == 1) || (id == kCmdAllRecords && displayMode_ != 1))
            continue;
        menu.addAction(a);
    }
    menu.exec(event->globalPos());
}

void CSelectClickPath::resizeEvent(QResizeEvent* event) {
    if (firstHeight_ >= 0) {
        const bool grown = event->size().height() > firstHeight_ + 10;
        if (grown == hintsShown_) {
            hintsShown_ = !grown;
            hint1_->setVisible(hintsShown_);
            hint2_->setVisible(hintsShown_);
        }
    }
    CResizingDialog::resizeEvent(event);
}

} // namespace quarn
