#include "dialogs/CImportKeywords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

constexpr char kImportFailed[] =
    "The import failed. Please verify if you have the correct file format with tab delimitors. See the help option.";

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace

CImportKeywords::CImportKeywords(Importer importer, QWidget* parent) : QDialog(parent), importer_(std::move(importer)) {
    setWindowTitle("Import Keywords Prices");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    source_ = new QComboBox(this);
    source_->addItems({"Google", "Yahoo & Bing", "Facebook"});
    form->addRow("Source of PPC:", source_);
    type_ = new QComboBox(this);
    type_->addItems({"Search Network", "Display Network"});
    form->addRow("Type of PPC:", type_);
    auto* fileRow = new QHBoxLayout;
    auto* select = new QPushButton("Select File", this);
    path_ = new QLineEdit(this);
    path_->setReadOnly(true);
    fileRow->addWidget(select);
    fileRow->addWidget(path_, 1);
    form->addRow(fileRow);
    priceField_ = new QComboBox(this);
    form->addRow("Price field:", priceField_);
    firstPrice_ = new QLabel("First line,price:", this);
    form->addRow(firstPrice_);
    keywordField_ = new QComboBox(this);
    keywordLabel_ = new QLabel("Keyword field: ", this);
    form->addRow(keywordLabel_, keywordField_);
    firstKeyword_ = new QLabel("First line, keywords:", this);
    form->addRow(firstKeyword_);
    layout->addLayout(form);
    layout->addWidget(new QLabel("F1 Help", this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Import", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

    connect(select, &QPushButton::clicked, this, &CImportKeywords::OnSelectFile);
    connect(type_, &QComboBox::currentIndexChanged, this, &CImportKeywords::OnSelChangeType);
    connect(priceField_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        file_.priceColumn = i;
        RefreshFieldChoices();
    });
    connect(keywordField_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        file_.keywordColumn = i;
        RefreshFieldChoices();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CImportKeywords::OnImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImportKeywords::reject);
    setMinimumWidth(480);
}

void RunKeywordPriceImport(CDaoViewDoc& doc, QWidget* parent) {
    CImportKeywords dialog(
        [&doc](const WidePriceMap& prices, int network) { return doc.ImportKeywordPrices(prices, 0, network); },
        parent);
    dialog.exec();
}

PriceNetwork CImportKeywords::Network() const {
    return type_->currentIndex() == 1 ? PriceNetwork::Display : PriceNetwork::Search;
}

void CImportKeywords::OnSelectFile() {
    const QString file = QFileDialog::getOpenFileName(this, "Open File", QDir::homePath(), "All files (*)");
    if (!file.isEmpty()) LoadFile(std::filesystem::path(file.toStdU16String()));
}

bool CImportKeywords::LoadFile(const std::filesystem::path& file) {
    path_->setText(Q(file.u16string()));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    file_ = ReadPriceExport(bytes, Network());
    if (!file_.accepted) {
        ShowMessage(kImportFailed);
        RefreshFieldChoices();
        return false;
    }
    RefreshFieldChoices();
    return true;
}

void CImportKeywords::OnSelChangeType() {
    const bool display = Network() == PriceNetwork::Display;
    keywordLabel_->setText(display ? "Referrer field:" : "Keyword field:");
    firstKeyword_->setText(display ? "First line, referrer: " : "First line, keywords: ");
    RefreshFieldChoices();
}

void CImportKeywords::RefreshFieldChoices() {
    filling_ = true;
    priceField_->clear();
    keywordField_->clear();
    if (file_.lines.empty() || file_.firstLine < 0) {
        filling_ = false;
        return;
    }
    const auto first = static_cast<std::size_t>(file_.firstLine);
    const std::vector<std::u16string>& data = file_.lines[first];
    // The line before the first data line names the columns; without one, columns are numbered.
    if (first > 0) {
        for (const std::u16string& name : file_.lines[first - 1]) {
            priceField_->addItem(Q(name));
            keywordField_->addItem(Q(name));
        }
    } else {
        for (std::size_t i = 0; i < data.size(); ++i) {
            priceField_->addItem(QString("Column %1").arg(i + 1));
            keywordField_->addItem(QString("Column %1").arg(i + 1));
        }
    }
    priceField_->setCurrentIndex(file_.priceColumn);
    keywordField_->setCurrentIndex(file_.keywordColumn);
    const auto at = [&](int column) {
        return column >= 0 && static_cast<std::size_t>(column) < data.size() ? Q(data[static_cast<std::size_t>(column)])
                                                                              : QString();
    };
    const bool display = Network() == PriceNetwork::Display;
    firstKeyword_->setText((display ? "First line, referrer: " : "First line, keywords: ") + at(file_.keywordColumn));
    firstPrice_->setText("First line, price: " + at(file_.priceColumn));
    filling_ = false;
}

void CImportKeywords::OnImport() {
    accept();
    result_.clear();
    if (file_.keywordColumn < 0) {
        if (!file_.lines.empty()) ShowMessage("No keyword column is chosen: nothing was imported.");
        return;
    }
    const PriceImport prices = CollectPrices(file_, Network());
    if (prices.skipped > 0) {
        const auto& line = file_.lines[static_cast<std::size_t>(prices.firstSkipped)];
        std::u16string text;
        for (std::size_t i = 0; i < line.size(); ++i) text += (i ? u"\t" : u"") + line[i];
        ShowMessage(std::to_string(prices.skipped) + (prices.skipped == 1 ? " line was" : " lines were") +
                    " skipped because their price is no number; the first is line " +
                    std::to_string(prices.firstSkipped + 1) + ":\r\n" + Utf16ToUtf8(text));
    }
    result_ = prices.prices;
    if (result_.empty()) return;
    const int network = Network() == PriceNetwork::Display ? 1 : 0;
    if (importer_ && importer_(result_, network) == 1)
        ShowMessage("The import was successful!", MsgIcon::Information);
    else
        ShowMessage(kImportFailed);
}

} // namespace quarn
