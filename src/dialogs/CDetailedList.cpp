#include "dialogs/CDetailedList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "ui/ReportRowActions.h"
#include "util/ArabicDecoding.h"
#include "util/SiteContext.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

constexpr int kCmdRawLines = 32857;

QString Ansi(const std::string& text) { return QString::fromStdU16String(AnsiToUtf16(text)); }

QString Decoded(const std::string& text) {
    if (CurrentSite().unicodeCharset) return QString::fromStdU16String(DecodePercentUtf8(text).units);
    return Ansi(text);
}

std::int32_t LineNumber(const std::string& cell) {
    const long long v = std::strtoll(cell.c_str(), nullptr, 10);
    return v > 2000000000LL ? -1 : static_cast<std::int32_t>(v);
}

} // namespace

CDetailedList::CDetailedList(std::int32_t currentReport, DetailListContent content, QWidget* parent)
    : CResizingDialog(parent), report_(currentReport), content_(std::move(content)) {
    setObjectName(QStringLiteral("detailRegarding"));
    setWindowTitle(Decoded(content_.title));
    auto* layout = new QVBoxLayout(this);
    model_ = new QStandardItemModel(this);
    QStringList headers;
    for (std::string name : content_.columnNames) {
        RemoveEscapedLineBreak(name);
        if (name == "Kb") name = "Kb         ";
        headers << Ansi(name);
    }
    model_->setColumnCount(static_cast<int>(headers.size()));
    model_->setHorizontalHeaderLabels(headers);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("details"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    for (std::size_t c = 0; c < content_.columnTypes.size() && c < static_cast<std::size_t>(headers.size());
         ++c) {
        const std::int32_t t = content_.columnTypes[c];
        const bool wide = t == 2 || t == 3 || t == 4 || t == 5 || t == 10 || t == 66 || t == 87;
        list_->setColumnWidth(static_cast<int>(c), wide ? 400 : t == 78 ? 85 : 80);
    }
    layout->addWidget(list_, 1);
    hint_ = new QLabel(QStringLiteral("*Right click on a line to get details*"), this);
    layout->addWidget(hint_);

    // Both maps walked together, highest key first: rows with equal keys each keep their own data.
    auto data = content_.rowData.rbegin();
    for (auto row = content_.rows.rbegin(); row != content_.rows.rend(); ++row) {
        const std::vector<std::string>& cells = row->second;
        const std::int32_t itemData = data == content_.rowData.rend() ? 0 : data->second;
        if (data != content_.rowData.rend()) ++data;
        QList<QStandardItem*> items;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto* item = new QStandardItem(c == 0 ? Decoded(cells[c]) : Ansi(cells[c]));
            const std::int32_t t = c < content_.columnTypes.size() ? content_.columnTypes[c] : 0;
            if (c > 0) item->setTextAlignment(t == 78 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
            items << item;
        }
        if (content_.rawLineRows && cells.size() >= 2)
            rawLineMap_.emplace(
                itemData, std::make_pair(LineNumber(cells[cells.size() - 2]), LineNumber(cells.back())));
        model_->appendRow(items);
        itemData_.push_back(itemData);
        cellsPerRow_ = cells.size();
    }

    const std::pair<int, const char*> commands[] = {{kCmdFetchClickPath, "Fetch the click path"},
                                                    {kCmdRawLines, "View Raw Log Items"},
                                                    {kCmdCopyRows, "Copy One Row To ClipBoard"},
                                                    {kCmdCopyAllRows, "Copy All Rows To ClipBoard"}};
    for (const auto& [id, text] : commands) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        action->setData(id);
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        actions_.push_back(action);
    }
    resize(720, 420);
    initialised_ = true;
}

QAction& CDetailedList::Action(int command) const {
    for (QAction* a : actions_)
        if (a->data().toInt() == command) return *a;
    return *actions_.back();
}

std::vector<int> CDetailedList::MenuCommands() const {
    static constexpr std::int32_t kVisitorReports[] = {25, 26, 28, 30, 31, 37};
    if (std::find(std::begin(kVisitorReports), std::end(kVisitorReports), report_) !=
        std::end(kVisitorReports))
        return {kCmdFetchClickPath, kCmdCopyRows, kCmdCopyAllRows};
    if (report_ == 12 || report_ == 13) return {kCmdRawLines, kCmdCopyRows, kCmdCopyAllRows};
    return {kCmdCopyRows, kCmdCopyAllRows};
}

std::vector<int> CDetailedList::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string CDetailedList::CopyText(bool allRows) const {
    std::vector<int> rows = SelectedRows();
    if (rows.empty()) return {};
    if (allRows) {
        rows.clear();
        for (int r = 0; r < model_->rowCount(); ++r)
            rows.push_back(r);
    }
    std::string text;
    for (int r : rows) {
        for (std::size_t c = 0; c < cellsPerRow_; ++c) {
            if (c) text += '\t';
            const QStandardItem* item = model_->item(r, static_cast<int>(c));
            if (item) text += item->text().toStdString();
        }
        text += "\r\n";
    }
    return text;
}

void CDetailedList::RunCommand(int command) {
    const std::vector<int> rows = SelectedRows();
    switch (command) {
    case kCmdRawLines: {
        if (rows.empty() || !rawLines_) return;
        auto it = rawLineMap_.find(itemData_[static_cast<std::size_t>(rows.front())]);
        if (it != rawLineMap_.end()) rawLines_(it->second.first, it->second.second);
        return;
    }
    case kCmdFetchClickPath:
        if (rows.empty()) {
            ShowMessage(kSelectRowText);
            return;
        }
        if (clickPath_) clickPath_(itemData_[static_cast<std::size_t>(rows.front())], content_.rowKey);
        return;
    case kCmdCopyRows:
    case kCmdCopyAllRows: {
        const std::string text = CopyText(command == kCmdCopyAllRows);
        if (!text.empty()) QApplication::clipboard()->setText(QString::fromUtf8(text));
        return;
    }
    default:
        return;
    }
}

void CDetailedList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (int id : MenuCommands())
        menu.addAction(&Action(id));
    menu.exec(event->globalPos());
}

void CDetailedList::resizeEvent(QResizeEvent* event) {
    if (initialised_ && isVisible()) hint_->hide();
    CResizingDialog::resizeEvent(event);
}

} // namespace quarn
