#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSizeGrip>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "Screenshots.h"
#include "ui/CListCtrlEx.h"
#include "ui/CResizingDialog.h"
#include "ui/gxListCtrl.h"

namespace quarn {
namespace {

using test::SaveScreenshot;

TEST(ListHitTest, ColumnsIncludeBothEdgesAndNothingRightOfTheLastColumn) {
    const std::vector<RowBounds> rows = {{0, QRect(0, 0, 300, 20)}, {1, QRect(0, 20, 300, 20)}};
    const std::vector<int> widths = {100, 50, 80};
    struct Case {
        QPoint p;
        int row, column;
    } cases[] = {
        {{0, 5}, 0, 0},   {{100, 5}, 0, 0},  {{101, 5}, 0, 1}, {{150, 5}, 0, 1},  {{151, 5}, 0, 2},
        {{230, 5}, 0, 2}, {{231, 5}, -1, 0}, {{10, 25}, 1, 0}, {{10, 45}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        const ListCell cell = SubItemHitTest(c.p, rows, 0, widths);
        EXPECT_EQ(cell.row, c.row);
        EXPECT_EQ(cell.column, c.column);
    }
    // Scrolled to the left by 40 pixels.
    EXPECT_EQ(SubItemHitTest({59, 5}, rows, -40, widths).column, 0);
    EXPECT_EQ(SubItemHitTest({61, 5}, rows, -40, widths).column, 1);
}

TEST(ListHitTest, LinkAreasAreTheRightMost30PixelsOfTheirColumns) {
    EXPECT_EQ(LinkArea(100, 50, 0, 40), QRect(120, 0, 30, 40));
    const std::vector<QRect> areas = BuildLinkAreas({2, 4}, 0, {100, 50, 80, 40, 60}, 0, 40);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], QRect(200, 0, 30, 40));
    EXPECT_EQ(areas[1], QRect(300, 0, 30, 40));
    const QRect cell(100, 0, 50, 20);
    struct Case {
        int x;
        bool in;
    } edges[] = {{119, false}, {120, true}, {149, true}, {150, false}};
    for (const Case& c : edges)
        EXPECT_EQ(InLinkArea({c.x, 5}, cell), c.in) << c.x;
}

TEST(ListHitTest, ATableViewIsHitThroughItsVisibleRows) {
    QStandardItemModel model(5, 3);
    QTableView view;
    view.setModel(&model);
    view.resize(600, 300);
    view.show();
    SaveScreenshot(view, "hit-test-table");
    const QRect cell = view.visualRect(model.index(2, 1));
    const ListCell hit = SubItemHitTest(view, cell.center());
    EXPECT_EQ(hit.row, 2);
    EXPECT_EQ(hit.column, 1);
    const int right = view.horizontalHeader()->length() + 5;
    EXPECT_EQ(SubItemHitTest(view, QPoint(right, cell.center().y())).row, -1);
}

TEST(ListPainter, CellsTakeTheFontAndColourOfTheirRoles) {
    QStandardItemModel model(4, 21);
    model.setItem(0, 0, new QStandardItem("Total"));
    model.setData(model.index(0, 1), true, ListRole::kLink);
    model.setData(model.index(1, 0), true, ListRole::kPaid);
    model.setData(model.index(2, 0), true, ListRole::kDetail);
    model.setData(model.index(2, 3), true, ListRole::kLink);
    QFont list(QStringLiteral("DejaVu Sans"));
    struct Case {
        int row, column;
        const char* family;
        bool bold, underline;
        std::optional<QColor> color;
    } cases[] = {
        {0, 1, "Arial", true, true, QColor(255, 0, 0)},       // a link of the Total row
        {0, 2, "Roman Bold", true, false, std::nullopt},      // the Total row
        {1, 2, "Roman Bold", true, false, QColor(0, 0, 255)}, // a paid row
        {2, 2, "Arial", false, false, std::nullopt},          // a row with details
        {2, 3, "Arial", true, true, QColor(255, 0, 0)},       // its link
        {3, 20, "Arial", true, true, QColor(255, 255, 0)},    // column 20
        {1, 20, "Arial", true, true, QColor(255, 255, 0)},
        {3, 2, "DejaVu Sans", false, false, std::nullopt}, // the list's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const CellStyle style = CellStyleOf(model.index(c.row, c.column), list);
        EXPECT_EQ(style.font.family(), c.family);
        EXPECT_EQ(style.font.bold(), c.bold);
        EXPECT_EQ(style.font.underline(), c.underline);
        if (c.family != std::string("DejaVu Sans")) EXPECT_EQ(style.font.pixelSize(), 14);
        EXPECT_EQ(style.color, c.color);
    }
}

TEST(ListPainter, HeaderCaptionsAreCentredAndKeepTheirLineBreaks) {
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"Day", "Nb Visitors"});
    QTableView view;
    view.setModel(&model);
    auto* header = new CHeaderCtrlEx(&view);
    view.setHorizontalHeader(header);
    EXPECT_EQ(header->defaultAlignment(), Qt::AlignCenter);
    const int oneLine = header->sizeHint().height();
    model.setHorizontalHeaderLabels({"Day", "Avg Time,\nsess (min)"});
    EXPECT_GT(header->sizeHint().height(), oneLine);
}

// A list of three rows of keyword, price and type, shown and active.
struct EditableList {
    gxListCtrl list{QStringLiteral("Some Text")};
    std::vector<std::pair<QPoint, std::optional<QString>>> notices; // (row, column), text
    EditableList() {
        list.SetColumns({"Keyword", "Price", "Type"}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter});
        for (int r = 0; r < 3; ++r)
            list.AddItemWithTwoSubItems(r, QStringLiteral("word %1").arg(r), QStringLiteral("%1.00").arg(r),
                                        "0");
        for (int c = 0; c < 3; ++c)
            list.setColumnWidth(c, 100);
        list.resize(420, 200);
        list.onEditEnded = [this](int row, int column, const std::optional<QString>& text) {
            notices.push_back({QPoint(row, column), text});
        };
        list.show();
        QApplication::setActiveWindow(&list);
    }
    ~EditableList() { SaveScreenshot(list, test::ScreenshotName("editable-list")); }
    QPoint CellCentre(int row, int column) {
        return list.visualRect(list.Model().index(row, column)).center();
    }
    void Click(int row, int column) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    }
    QPoint At() const {
        return list.Editor() ? QPoint(list.Editor()->Row(), list.Editor()->Column()) : QPoint(-1, -1);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers m = {}) { QTest::keyClick(list.Editor(), key, m); }
};

TEST(EditableList, OnlyTheSecondColumnOpensOnAClick) {
    EditableList e;
    e.Click(1, 0);
    EXPECT_EQ(e.list.Editor(), nullptr);
    e.Click(1, 2);
    EXPECT_EQ(e.list.Editor(), nullptr);
    e.Click(1, 1);
    ASSERT_NE(e.list.Editor(), nullptr);
    EXPECT_EQ(e.At(), QPoint(1, 1));
    EXPECT_EQ(e.list.Editor()->text(), "1.00");
    EXPECT_EQ(e.list.Editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    SaveScreenshot(e.list, "editable-list");
    e.list.SetAllColumnsEditable(true);
    e.Click(2, 0);
    EXPECT_EQ(e.At(), QPoint(2, 0));
    e.list.horizontalHeader()->setMinimumSectionSize(0);
    e.list.setColumnWidth(2, 4);
    EXPECT_EQ(e.list.columnWidth(2), 4);
    EXPECT_EQ(e.list.EditSubItem(0, 2), nullptr); // too narrow to edit
    EXPECT_EQ(e.list.EditSubItem(3, 1), nullptr); // no such row
}

TEST(EditableList, KeysMoveTheBoxAndLeavingItWritesTheCell) {
    EditableList e;
    e.Click(0, 1);
    QTest::keyClicks(e.list.Editor(), "2.50");
    e.Key(Qt::Key_Tab);
    EXPECT_EQ(e.list.ItemText(0, 1), "2.50");
    EXPECT_EQ(e.At(), QPoint(0, 2));
    e.Key(Qt::Key_Tab); // from the last column: the first of the next row
    EXPECT_EQ(e.At(), QPoint(1, 0));
    e.Key(Qt::Key_Tab, Qt::ShiftModifier); // from the first column: the last of the row above
    EXPECT_EQ(e.At(), QPoint(0, 2));
    e.Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(e.At(), QPoint(0, 1));
    e.Key(Qt::Key_Down);
    EXPECT_EQ(e.At(), QPoint(1, 1));
    e.Key(Qt::Key_Up);
    EXPECT_EQ(e.At(), QPoint(0, 1));
    e.Key(Qt::Key_Return); // writes, then the first column of the next row
    EXPECT_EQ(e.At(), QPoint(1, 0));
    ASSERT_FALSE(e.notices.empty());
    EXPECT_EQ(e.notices.front().first, QPoint(0, 1));
    EXPECT_EQ(e.notices.front().second, QString("2.50"));
}

TEST(EditableList, EnterAndDownOnTheLastRowKeepTheBox) {
    EditableList e;
    e.Click(2, 1);
    gxEditCell* box = e.list.Editor();
    QTest::keyClicks(box, "9");
    e.Key(Qt::Key_Return);
    EXPECT_EQ(e.list.ItemText(2, 1), "9");
    EXPECT_EQ(e.list.Editor(), box);
    e.Key(Qt::Key_Down);
    EXPECT_EQ(e.list.Editor(), box);
    EXPECT_EQ(e.At(), QPoint(2, 1));
}

TEST(EditableList, EscapeEndsWithoutATextAndChangesNothing) {
    EditableList e;
    e.Click(1, 1);
    QTest::keyClicks(e.list.Editor(), "7.77");
    e.Key(Qt::Key_Escape);
    EXPECT_EQ(e.list.Editor(), nullptr);
    EXPECT_EQ(e.list.ItemText(1, 1), "1.00");
    ASSERT_EQ(e.notices.size(), 1u);
    EXPECT_EQ(e.notices[0].first, QPoint(1, 1));
    EXPECT_FALSE(e.notices[0].second.has_value());
}

TEST(EditableList, ALongTextWidensTheBoxUpToTheListsEdge) {
    EditableList e;
    e.Click(0, 1);
    gxEditCell* box = e.list.Editor();
    const int before = box->width();
    QTest::keyClicks(box, QString(30, 'w'));
    EXPECT_GT(box->width(), before);
    QTest::keyClicks(box, QString(200, 'w'));
    EXPECT_EQ(box->x() + box->width(), e.list.viewport()->width());
}

TEST(ResizingDialog, ProportionalPlacementKeepsItsTruncation) {
    struct Case {
        int left, width, newWidth, placed;
    } cases[] = {
        {100, 500, 1000, 200}, {100, 500, 750, 150}, {99, 500, 1000, 197},
        {199, 500, 1000, 398}, {99, 500, 500, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " of " << c.width << " at " << c.newWidth);
        ResizeAnchor a;
        a.horizontal = ResizeAnchor::kProportional;
        a.rect = QRect(c.left, 10, 40, 20);
        a.horizontalRatio = double(c.left) / (c.width - c.left);
        const QRect r = AnchoredRect(a, QSize(c.width, 300), QSize(c.newWidth, 300));
        EXPECT_EQ(r.left(), c.placed);
        EXPECT_EQ(r.width(), 40);
        EXPECT_EQ(r.top(), 10);
    }
    ResizeAnchor stretch;
    stretch.horizontal = ResizeAnchor::kStretch;
    stretch.vertical = ResizeAnchor::kMove;
    stretch.rect = QRect(10, 20, 100, 50);
    EXPECT_EQ(AnchoredRect(stretch, QSize(500, 300), QSize(600, 350)), QRect(10, 70, 200, 50));
}

// A dialog with a list that follows its size and a button kept in proportion.
class ListDialog final : public CResizingDialog {
  public:
    QListWidget* list = new QListWidget(this);
    QPushButton* button = new QPushButton(QStringLiteral("Close"), this);
    ListDialog() {
        setWindowTitle(QStringLiteral("Resizing Dialog"));
        resize(500, 300);
        list->setGeometry(10, 10, 480, 240);
        list->addItems({"first row", "second row"});
        button->setGeometry(100, 260, 80, 30);
    }

  protected:
    void OnInitDialog() override {
        CResizingDialog::OnInitDialog();
        AddAnchoredControl(list, ResizeAnchor::kStretch, ResizeAnchor::kStretch);
        AddAnchoredControl(button, ResizeAnchor::kProportional, ResizeAnchor::kMove);
    }
};

TEST(ResizingDialog, TheFirstShownSizeIsTheMinimumAndAnchoredControlsFollow) {
    ListDialog d;
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.InitialSize(), QSize(500, 300));
    EXPECT_EQ(d.minimumSize(), QSize(500, 300));
    ASSERT_NE(d.Gripper(), nullptr);
    EXPECT_EQ(d.Gripper()->geometry().bottomRight(), QPoint(499, 299));
    SaveScreenshot(d, "resizing-dialog");
    d.resize(1000, 400);
    QApplication::processEvents();
    EXPECT_EQ(d.list->geometry(), QRect(10, 10, 980, 340));
    EXPECT_EQ(d.button->geometry(), QRect(200, 360, 80, 30));
    EXPECT_EQ(d.Gripper()->geometry().bottomRight(), QPoint(999, 399));
    d.SetResizable(false, true); // (0, 1): the width stays at its first size
    EXPECT_EQ(d.maximumWidth(), 500);
    EXPECT_EQ(d.maximumHeight(), QWIDGETSIZE_MAX);
    d.resize(300, 200); // below the minimum
    QApplication::processEvents();
    EXPECT_GE(d.width(), 500);
    EXPECT_GE(d.height(), 300);
}

} // namespace
} // namespace quarn
