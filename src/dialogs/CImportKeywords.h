// "Import Keywords Prices": reads an advertising account's tab-separated export, guesses the
// price and keyword columns, lets the user correct them and hands the prices to the document.
#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>

#include "goals/PricePersistence.h"
#include "ppc/KeywordPriceImport.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quarn {

class CDaoViewDoc;

class CImportKeywords : public QDialog {
    Q_OBJECT
public:
    // importer: the document's price import (prices, network 0 search or 1 display); 1 on success.
    using Importer = std::function<int(const WidePriceMap& prices, int network)>;
    explicit CImportKeywords(Importer importer, QWidget* parent = nullptr);

    // "Select File": the picker opens in the home folder.
    void OnSelectFile();
    // Reads the file and guesses the columns; false (after the message) when it is refused.
    bool LoadFile(const std::filesystem::path& file);
    void OnSelChangeType();
    void RefreshFieldChoices();
    // "Import": the prices from the first data line on.
    void OnImport();

    QComboBox* source() const { return source_; }
    QComboBox* type() const { return type_; }
    QComboBox* priceField() const { return priceField_; }
    QComboBox* keywordField() const { return keywordField_; }
    QLabel* firstPrice() const { return firstPrice_; }
    QLabel* firstKeyword() const { return firstKeyword_; }
    QLabel* keywordLabel() const { return keywordLabel_; }
    QLineEdit* path() const { return path_; }
    const PriceExport& File() const { return file_; }
    // The prices of the last import.
    const WidePriceMap& Result() const { return result_; }

private:
    PriceNetwork Network() const;

    Importer importer_;
    PriceExport file_;
    WidePriceMap result_;
    QComboBox* source_;
    QComboBox* type_;
    QLineEdit* path_;
    QComboBox* priceField_;
    QLabel* firstPrice_;
    QLabel* keywordLabel_;
    QComboBox* keywordField_;
    QLabel* firstKeyword_;
    bool filling_ = false;
};

// The menu's "Import Keywords Prices": the dialog on the document's price import.
void RunKeywordPriceImport(CDaoViewDoc& doc, QWidget* parent = nullptr);

} // namespace quarn
