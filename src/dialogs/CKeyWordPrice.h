// "Price per click": the price of each paid search phrase or referrer of the current report,
// edited in place; only numbers of 0 or more are typed into a price, which reads with two
// decimals once the cell is left.
#pragma once

#include <QDialog>

#include "goals/PricePersistence.h"

class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class CKeyWordPrice : public QDialog, public KeywordPriceDialog {
    Q_OBJECT
public:
    // reportId: 21 and 39 list referrers, the others keywords.
    explicit CKeyWordPrice(std::int32_t reportId, QWidget* parent = nullptr);

    // KeywordPriceDialog: shows list modally; true when cancelled.
    bool Run(const PriceList& list, PriceMap& result) override;

    // One row per entry, the highest ranking number first.
    void FillList(const PriceList& list);
    // Every row in list order; a text listed twice keeps its upper row's price; empty reads 0.
    void CollectPrices(PriceMap& result) const;
    void OnSave();

    // Cancel and Escape: the cancelled flag is set.
    void reject() override;

    QTableWidget* table() const { return table_; }
    bool Cancelled() const { return cancelled_; }

private:
    QTableWidget* table_;
    bool cancelled_ = false;
    bool saved_ = false;
};

// F5: the editor on the document's current report, saved by the document.
int RunPriceEditor(CDaoViewDoc& doc, QWidget* parent = nullptr);

// The price text as the editor shows it: "%.2f" of the number, 0 for an empty cell.
QString FormatPriceCell(const QString& text);

} // namespace quarn
