// What every report-style list shares: the sub-item hit test and the link areas (pure functions
// of the cell geometry) and the row painter, a delegate that draws each cell from its model's
// roles.
#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QRect>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

class QTableView;

namespace quarn {

// Item data roles the row painter reads (the list's model sets them): kLink on each cell, the
// row flags on the row's first cell.
namespace ListRole {
inline constexpr int kLink = Qt::UserRole + 10;   // bool: the cell holds a link
inline constexpr int kPaid = Qt::UserRole + 11;   // bool: the row is a paid referrer
inline constexpr int kDetail = Qt::UserRole + 12; // bool: the row has details
} // namespace ListRole

// The last column of a row: the yellow one.
inline constexpr int kMarkColumn = 20;
// A link cell's clickable area: its right-most pixels.
inline constexpr int kLinkAreaWidth = 30;

struct ListCell {
    int row = -1; // -1: no row hit
    int column = 0;
};

struct RowBounds {
    int row;
    QRect bounds;
};

// The row and column under p: the first row whose bounds hold p, the first column (from x =
// left, each spanning its width with both ends included) that holds p's x. A point right of
// the last column is no hit in that row.
ListCell SubItemHitTest(QPoint p, const std::vector<RowBounds>& rows, int left,
                        const std::vector<int>& widths);
// The same over a table view's visible rows (p in viewport coordinates).
ListCell SubItemHitTest(const QTableView& view, QPoint p);

// The right-most 30 pixels of a column from top to bottom.
QRect LinkArea(int columnLeft, int width, int top, int bottom);
// The link areas of the given columns (ascending), computed in one pass over the widths.
std::vector<QRect> BuildLinkAreas(const std::vector<int>& columns, int left, const std::vector<int>& widths,
                                  int top, int bottom);
// Whether p lies in the link area of a cell.
bool InLinkArea(QPoint p, const QRect& cell);

// How one cell is drawn.
struct CellStyle {
    QFont font;
    std::optional<QColor> color; // empty: the list's own colour
};
// The font and colour of a cell from its model's roles: link cells red, bold and underlined
// Arial; the "Total" row bold "Roman Bold"; paid rows bold blue "Roman Bold"; every other cell
// of a row with details plain Arial; column 20 yellow, bold and underlined Arial; else the list's.
CellStyle CellStyleOf(const QModelIndex& index, const QFont& listFont);

// The header of the report-style lists: each caption centred on its button, its line breaks
// kept, in the system's interface font.
class CHeaderCtrlEx : public QHeaderView {
  public:
    explicit CHeaderCtrlEx(QWidget* parent = nullptr);
};

class CListCtrlExDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace quarn
