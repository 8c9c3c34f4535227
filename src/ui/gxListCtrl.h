// A list whose cells the user edits in place: a click on an editable cell opens a one-line
// edit box over it; Enter, Tab, the arrow and page keys move the box, Escape cancels, and
// leaving the box writes its text into the cell.
#pragma once

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <functional>
#include <optional>

namespace quarn {

class gxListCtrl;

// The edit box over one cell; it deletes itself when the edit ends.
class gxEditCell final : public QLineEdit {
  public:
    gxEditCell(gxListCtrl& list, int row, int column, const QString& initialText);
    int Row() const { return row_; }
    int Column() const { return column_; }
    // Reports the text to the list (no text when cancelled); the box stays.
    void EndEdit();
    // Ends the edit and removes the box.
    void Finish();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    friend class gxListCtrl;
    void Widen();

    gxListCtrl& list_;
    int row_;
    int column_;
    QString initialText_;
    bool cancelled_ = false;
    bool finished_ = false;
};

class gxListCtrl final : public QTableView {
  public:
    // options: the edit box's default text, kept with the list.
    explicit gxListCtrl(QString options, QWidget* parent = nullptr);
    ~gxListCtrl() override;

    QStandardItemModel& Model() { return model_; }
    const QString& Options() const { return options_; }
    // Column headers and their alignments (the edit box takes the column's alignment).
    void SetColumns(const QStringList& headers, const QList<Qt::Alignment>& alignments = {});
    // Without it only column 1 opens on a click.
    void SetAllColumnsEditable(bool all) { allColumnsEditable_ = all; }
    // A click opens the edit box only while this is set (on by default).
    void SetEditLabels(bool on) { editLabels_ = on; }

    // The row under p (viewport coordinates) and, with column given, its column; with a column
    // the hit counts only in an editable column. -1 when no (editable) cell is hit.
    int HitTestEx(QPoint p, int* column) const;
    // Opens the edit box over a cell (ending the open one); null when the row does not exist or
    // the column is missing or 4 pixels wide or narrower.
    gxEditCell* EditSubItem(int row, int column);
    // The open edit box; null when none.
    gxEditCell* Editor() const { return editor_; }
    QString ItemText(int row, int column) const;

    // Appends a row with text in column 0 at row n and, when given, sub in column k; sizes
    // column 2 to its contents.
    void AddItemWithSubItem(int n, const QString& text, const std::optional<QString>& sub, int k);
    // Inserts a row at index with text in column 0 and, when second is given, second and third
    // in columns 1 and 2; sizes columns 1, 2 and 0.
    void AddItemWithTwoSubItems(int index, const QString& text, const std::optional<QString>& second,
                                const QString& third);

    // The end of an edit: the cell and its text, none when the edit was cancelled. The text is
    // already in the cell.
    std::function<void(int row, int column, const std::optional<QString>& text)> onEditEnded;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class gxEditCell;
    void EditEnded(gxEditCell& cell, const std::optional<QString>& text);
    void Forget(gxEditCell& cell);
    int RowsPerPage() const;
    // A cell with its column's alignment.
    QStandardItem* MakeItem(const QString& text, int column) const;

    QString options_;
    QStandardItemModel model_;
    bool allColumnsEditable_ = false;
    bool editLabels_ = true;
    gxEditCell* editor_ = nullptr;
};

} // namespace quarn
