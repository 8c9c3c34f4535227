#include "dialogs/CKeyWordPrice.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"

namespace quarn {

namespace {

// The price column's editor: a line edit that takes only numbers of 0 or more, and a cell
// that reads "%.2f" when the edit ends.
class PriceDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        auto* validator = new QDoubleValidator(0.0, 1e9, 2, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
        return edit;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, FormatPriceCell(static_cast<QLineEdit*>(editor)->text()));
    }
};

double PriceOf(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && value >= 0 ? value : 0.0;
}

} // namespace

QString FormatPriceCell(const QString& text) { return QString::asprintf("%.2f", PriceOf(text)); }

CKeyWordPrice::CKeyWordPrice(std::int32_t reportId, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Price per click");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Modify the cost per click or per user in the second column", this));
    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({reportId == 21 || reportId == 39 ? "Referrer" : "Keywords", "Price"});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(true);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setItemDelegateForColumn(1, new PriceDelegate(table_));
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKeyWordPrice::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &CKeyWordPrice::reject);
    layout->addWidget(buttons);
    resize(640, 420);
}

void CKeyWordPrice::FillList(const PriceList& list) {
    // The highest ranking number first; equal numbers from the last entry to the first.
    std::vector<const PriceListEntry*> rows;
    rows.reserve(list.size());
    for (auto it = list.rbegin(); it != list.rend(); ++it) rows.push_back(&it->second);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PriceListEntry* a, const PriceListEntry* b) { return a->count > b->count; });
    table_->setRowCount(0);
    for (const PriceListEntry* entry : rows) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        auto* text = new QTableWidgetItem(QString::fromStdU16String(AnsiToUtf16(entry->keyword)));
        text->setFlags(text->flags() & ~Qt::ItemIsEditable);
        table_->setItem(row, 0, text);
        table_->setItem(row, 1, new QTableWidgetItem(QString::asprintf("%.2f", entry->price)));
    }
}

void CKeyWordPrice::CollectPrices(PriceMap& result) const {
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* text = table_->item(row, 0);
        const QTableWidgetItem* price = table_->item(row, 1);
        if (!text) continue;
        const std::string keyword = Utf16ToAnsi(text->text().toStdU16String());
        result.try_emplace(keyword, static_cast<float>(PriceOf(price ? price->text() : QString())));
    }
}

void CKeyWordPrice::OnSave() {
    saved_ = true;
    accept();
}

void CKeyWordPrice::reject() {
    cancelled_ = true;
    QDialog::reject();
}

bool CKeyWordPrice::Run(const PriceList& list, PriceMap& result) {
    cancelled_ = false;
    FillList(list);
    exec();
    if (!cancelled_) CollectPrices(result);
    return cancelled_;
}

int RunPriceEditor(CDaoViewDoc& doc, QWidget* parent) {
    CKeyWordPrice dialog(doc.currentReportId, parent);
    return doc.EditPrice(dialog);
}

} // namespace quarn
