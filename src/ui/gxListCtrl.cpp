#include "ui/gxListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "ui/CListCtrlEx.h"

namespace quarn {

namespace {

constexpr int kLastColumn = 2; // rows have three columns
constexpr int kMinEditableWidth = 5;

} // namespace

// ---- gxEditCell ------------------------------------------------------------------------

gxEditCell::gxEditCell(gxListCtrl& list, int row, int column, const QString& initialText)
    : QLineEdit(list.viewport()), list_(list), row_(row), column_(column), initialText_(initialText) {
    setObjectName(QStringLiteral("editCell"));
    setFont(list.font());
    setText(initialText);
    selectAll();
}

bool gxEditCell::event(QEvent* event) {
    // Tab and Shift+Tab move the box instead of the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void gxEditCell::keyPressEvent(QKeyEvent* event) {
    const int rows = list_.model_.rowCount();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Backtab:
    case Qt::Key_Tab:
        if (event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier)) {
            if (column_ > 0)
                list_.EditSubItem(row_, column_ - 1);
            else if (row_ > 0)
                list_.EditSubItem(row_ - 1, kLastColumn);
        } else if (column_ > 1) {
            list_.EditSubItem(row_ + 1, 0);
        } else {
            list_.EditSubItem(row_, column_ + 1);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndEdit();
        // On the last row there is no next row: the box stays open.
        if (row_ + 1 < rows) list_.EditSubItem(row_ + 1, 0);
        return;
    case Qt::Key_Escape:
        cancelled_ = true;
        Finish();
        list_.setFocus();
        return;
    case Qt::Key_Up:
        if (row_ > 0) list_.EditSubItem(row_ - 1, column_);
        return;
    case Qt::Key_Down:
        if (row_ + 1 < rows) list_.EditSubItem(row_ + 1, column_);
        return;
    case Qt::Key_PageUp:
        list_.EditSubItem(std::max(0, row_ - list_.RowsPerPage()), column_);
        return;
    case Qt::Key_PageDown:
        list_.EditSubItem(std::min(rows - 1, row_ + list_.RowsPerPage()), column_);
        return;
    case Qt::Key_End:
        if (ctrl) {
            list_.EditSubItem(rows - 1, column_);
            return;
        }
        break;
    case Qt::Key_Home:
        if (ctrl) {
            list_.EditSubItem(0, column_);
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    if (!event->text().isEmpty()) Widen();
}

void gxEditCell::Widen() {
    // The text plus 5 pixels, and the box's own frame around it.
    const int wanted = fontMetrics().horizontalAdvance(text()) + 5 + (width() - contentsRect().width()) + 4;
    if (wanted <= width()) return;
    const int room = list_.viewport()->width() - x();
    resize(std::min(wanted, room), height());
}

void gxEditCell::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!finished_) Finish();
}

void gxEditCell::EndEdit() {
    list_.EditEnded(*this, cancelled_ ? std::nullopt : std::optional<QString>(text()));
}

void gxEditCell::Finish() {
    if (finished_) return;
    finished_ = true;
    EndEdit();
    list_.Forget(*this);
    hide();
    deleteLater();
}

// ---- gxListCtrl ------------------------------------------------------------------------

QStandardItem* gxListCtrl::MakeItem(const QString& text, int column) const {
    auto* item = new QStandardItem(text);
    const int alignment = model_.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    if (alignment) item->setTextAlignment(Qt::Alignment(alignment) | Qt::AlignVCenter);
    return item;
}

gxListCtrl::gxListCtrl(QString options, QWidget* parent) : QTableView(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("editableList"));
    setModel(&model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers); // the list's own edit box edits
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
}

gxListCtrl::~gxListCtrl() {
    if (editor_) editor_->finished_ = true; // the list goes with its box
}

void gxListCtrl::SetColumns(const QStringList& headers, const QList<Qt::Alignment>& alignments) {
    model_.setColumnCount(headers.size());
    model_.setHorizontalHeaderLabels(headers);
    for (int c = 0; c < alignments.size() && c < headers.size(); ++c)
        model_.setHeaderData(c, Qt::Horizontal, int(alignments[c]), Qt::TextAlignmentRole);
}

int gxListCtrl::HitTestEx(QPoint p, int* column) const {
    const ListCell cell = SubItemHitTest(*this, p);
    if (cell.row < 0) return -1;
    if (column == nullptr) return cell.row;
    if (cell.column != 1 && !allColumnsEditable_) return -1;
    *column = cell.column;
    return cell.row;
}

gxEditCell* gxListCtrl::EditSubItem(int row, int column) {
    if (row < 0 || row >= model_.rowCount()) return nullptr;
    if (column < 0 || column >= model_.columnCount() || columnWidth(column) < kMinEditableWidth)
        return nullptr;
    const QModelIndex index = model_.index(row, column);
    scrollTo(index);
    if (editor_) editor_->Finish();
    const QRect cell = visualRect(index);
    const int left = cell.left() + 4;
    const int right = std::min(left + columnWidth(column) - 3, viewport()->width());
    auto* box = new gxEditCell(*this, row, column, ItemText(row, column));
    const Qt::Alignment alignment =
        Qt::Alignment(model_.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
        Qt::AlignHorizontal_Mask;
    box->setAlignment(alignment ? alignment : Qt::AlignLeft);
    box->setGeometry(QRect(QPoint(left, cell.top()), QPoint(right, cell.bottom())));
    box->show();
    box->setFocus();
    editor_ = box;
    return box;
}

QString gxListCtrl::ItemText(int row, int column) const {
    return model_.index(row, column).data().toString();
}

void gxListCtrl::AddItemWithSubItem(int n, const QString& text, const std::optional<QString>& sub, int k) {
    const int row = std::clamp(n, 0, model_.rowCount());
    if (model_.columnCount() < 1) model_.setColumnCount(1);
    model_.insertRow(row);
    model_.setItem(row, 0, MakeItem(text, 0));
    if (sub && k >= 0 && k < model_.columnCount()) model_.setItem(row, k, MakeItem(*sub, k));
    if (model_.columnCount() > 2) resizeColumnToContents(2);
}

void gxListCtrl::AddItemWithTwoSubItems(int index, const QString& text, const std::optional<QString>& second,
                                        const QString& third) {
    const int row = std::clamp(index, 0, model_.rowCount());
    if (model_.columnCount() < 3) model_.setColumnCount(3);
    model_.insertRow(row);
    model_.setItem(row, 0, MakeItem(text, 0));
    if (second) {
        model_.setItem(row, 1, MakeItem(*second, 1));
        model_.setItem(row, 2, MakeItem(third, 2));
    }
    for (int c : {1, 2, 0})
        resizeColumnToContents(c);
}

void gxListCtrl::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    int column = 0;
    const int row = HitTestEx(event->position().toPoint(), &column);
    if (row >= 0 && editLabels_) EditSubItem(row, column);
}

void gxListCtrl::scrollContentsBy(int dx, int dy) {
    // Scrolling ends the open edit.
    if (editor_) {
        editor_->Finish();
        setFocus();
    }
    QTableView::scrollContentsBy(dx, dy);
}

void gxListCtrl::EditEnded(gxEditCell& cell, const std::optional<QString>& text) {
    if (text) {
        if (QStandardItem* item = model_.item(cell.Row(), cell.Column()))
            item->setText(*text);
        else
            model_.setItem(cell.Row(), cell.Column(), MakeItem(*text, cell.Column()));
    }
    if (onEditEnded) onEditEnded(cell.Row(), cell.Column(), text);
}

void gxListCtrl::Forget(gxEditCell& cell) {
    if (editor_ == &cell) editor_ = nullptr;
}

int gxListCtrl::RowsPerPage() const {
    const int h = model_.rowCount() > 0 ? rowHeight(0) : 0;
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

} // namespace quarn
