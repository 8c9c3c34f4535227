#include "ui/CListCtrlEx.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>

namespace quarn {

namespace {

QFont PainterFont(const char* face, bool bold, bool underline) {
    QFont font{QString::fromLatin1(face)};
    font.setPixelSize(14);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace

ListCell SubItemHitTest(QPoint p, const std::vector<RowBounds>& rows, int left,
                        const std::vector<int>& widths) {
    for (const RowBounds& r : rows) {
        if (!r.bounds.contains(p)) continue;
        int x = left;
        for (int j = 0; j < static_cast<int>(widths.size()); ++j) {
            if (p.x() >= x && p.x() <= x + widths[j]) return {r.row, j};
            x += widths[j];
        }
    }
    return {};
}

ListCell SubItemHitTest(const QTableView& view, QPoint p) {
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) return {};
    const QHeaderView* header = view.horizontalHeader();
    std::vector<int> widths;
    int rowWidth = 0;
    for (int c = 0; c < header->count(); ++c) {
        widths.push_back(header->sectionSize(header->logicalIndex(c)));
        rowWidth += widths.back();
    }
    const int left = -header->offset();
    std::vector<RowBounds> rows;
    const int first = view.rowAt(0);
    for (int r = first < 0 ? 0 : first; r < model->rowCount(); ++r) {
        const int top = view.rowViewportPosition(r);
        if (top > view.viewport()->height()) break;
        rows.push_back(
            {r, QRect(left, top, std::max(rowWidth, view.viewport()->width()), view.rowHeight(r))});
    }
    return SubItemHitTest(p, rows, left, widths);
}

QRect LinkArea(int columnLeft, int width, int top, int bottom) {
    return QRect(QPoint(columnLeft + width - kLinkAreaWidth, top),
                 QPoint(columnLeft + width - 1, bottom - 1));
}

std::vector<QRect> BuildLinkAreas(const std::vector<int>& columns, int left, const std::vector<int>& widths,
                                  int top, int bottom) {
    std::vector<QRect> areas;
    int x = left;
    std::size_t next = 0;
    for (int k = 0; k < static_cast<int>(widths.size()) && next < columns.size(); ++k) {
        if (columns[next] == k) {
            areas.push_back(LinkArea(x, widths[k], top, bottom));
            ++next;
        }
        x += widths[k];
    }
    return areas;
}

bool InLinkArea(QPoint p, const QRect& cell) {
    return LinkArea(cell.left(), cell.width(), cell.top(), cell.top() + cell.height()).contains(p);
}

CellStyle CellStyleOf(const QModelIndex& index, const QFont& listFont) {
    CellStyle style{listFont, std::nullopt};
    const QModelIndex first = index.sibling(index.row(), 0);
    if (index.data(ListRole::kLink).toBool()) {
        style = {PainterFont("Arial", true, true), QColor(255, 0, 0)};
    } else if (first.data(ListRole::kDetail).toBool()) {
        style.font = PainterFont("Arial", false, false);
    } else if (first.data().toString() == QLatin1String("Total")) {
        style.font = PainterFont("Roman Bold", true, false);
    } else if (first.data(ListRole::kPaid).toBool()) {
        style = {PainterFont("Roman Bold", true, false), QColor(0, 0, 255)};
    }
    if (index.column() == kMarkColumn) style = {PainterFont("Arial", true, true), QColor(255, 255, 0)};
    return style;
}

CHeaderCtrlEx::CHeaderCtrlEx(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignCenter);
    setSectionsClickable(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void CListCtrlExDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const CellStyle style = CellStyleOf(index, option->font);
    option->font = style.font;
    if (style.color) option->palette.setColor(QPalette::Text, *style.color);
}

} // namespace quarn
