// The price import and the price-per-click editor, driven through their controls.
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "dialogs/CImportKeywords.h"
#include "dialogs/CKeyWordPrice.h"

namespace quarn::test {
namespace {

std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// An account export: a header line, then data lines whose price is in the fourth column.
const std::u16string kExport = u"Campaign\tKeyword\tReferrer\tMax CPC\r\n"
                               u"Spring\tred shoes\t\"www.shoes.example\t1.25\r\n"
                               u"Spring\tblue shoes::exact\tboots.example\t0.5\r\n"
                               u"Spring\tred shoes\tother.example\t9\r\n";

class KeywordPriceImportDialog : public ::testing::Test {
  protected:
    CImportKeywords dialog{[this](const WidePriceMap& prices, int network) {
        imported = prices;
        networks.push_back(network);
        return 1;
    }};
    TempDir dir;
    ScriptedMessages messages;
    WidePriceMap imported;
    std::vector<int> networks;
};

TEST_F(KeywordPriceImportDialog, TheUtf16ExportOnTheSearchNetwork) {
    ASSERT_TRUE(dialog.LoadFile(dir.Write("export.txt", Utf16File(kExport))));
    EXPECT_EQ(dialog.File().priceColumn, 3);
    EXPECT_EQ(dialog.File().keywordColumn, 1);
    EXPECT_EQ(dialog.File().firstLine, 1);
    EXPECT_EQ(dialog.keywordField()->count(), 4);
    EXPECT_EQ(dialog.keywordField()->currentText(), "Keyword"); // the header line, without a mark
    EXPECT_EQ(dialog.firstKeyword()->text(), "First line, keywords: red shoes");
    EXPECT_EQ(dialog.firstPrice()->text(), "First line, price: 1.25");
    SaveScreenshot(dialog, "import-keywords-prices");

    dialog.OnImport();
    EXPECT_EQ(imported, (WidePriceMap{{u"red shoes", 1.25f}, {u"blue shoes", 0.5f}})); // first price wins
    EXPECT_EQ(networks, std::vector<int>{0});
    EXPECT_TRUE(messages.Saw("The import was successful!"));
}

TEST_F(KeywordPriceImportDialog, TheSameExportOnTheDisplayNetworkTakesTheReferrers) {
    dialog.type()->setCurrentIndex(1);
    EXPECT_EQ(dialog.keywordLabel()->text(), "Referrer field:");
    ASSERT_TRUE(dialog.LoadFile(dir.Write("export.txt", Utf16File(kExport))));
    EXPECT_EQ(dialog.File().keywordColumn, 2);
    dialog.OnImport();
    EXPECT_EQ(imported,
              (WidePriceMap{{u"shoes.example", 1.25f}, {u"boots.example", 0.5f}, {u"other.example", 9.f}}));
    EXPECT_EQ(networks, std::vector<int>{1});
}

TEST_F(KeywordPriceImportDialog, APriceInTheFirstColumnLeavesNoKeywordColumnAndImportsNothing) {
    ASSERT_TRUE(dialog.LoadFile(dir.Write("k0.txt", "Max CPC\tKeyword\n2.5\tred\n3\tblue\n")));
    EXPECT_EQ(dialog.File().priceColumn, 0);
    EXPECT_EQ(dialog.File().keywordColumn, -1);
    dialog.OnImport();
    EXPECT_TRUE(networks.empty());
    EXPECT_TRUE(messages.Saw("No keyword column"));

    // The user picks the keyword column.
    dialog.keywordField()->setCurrentIndex(1);
    dialog.OnImport();
    EXPECT_EQ(imported, (WidePriceMap{{u"red", 2.5f}, {u"blue", 3.f}}));
}

TEST_F(KeywordPriceImportDialog, APriceInTheLastColumnCountsAndBadPricesSkipTheirLines) {
    // Windows-1252, no tab after the price, one line without a number and one with a text price.
    const std::string file = "Keyword\tMatch\tBid\r\n"
                             "caf\xE9\tBroad\t0.75\r\n"
                             "shoes\tExact\tabout 2\r\n"
                             "boots\tExact\t\r\n"
                             "hats\tBroad\t1.5";
    ASSERT_TRUE(dialog.LoadFile(dir.Write("last.txt", file)));
    EXPECT_EQ(dialog.File().priceColumn, 2);
    EXPECT_EQ(dialog.File().keywordColumn, 0);
    dialog.OnImport();
    EXPECT_EQ(imported, (WidePriceMap{{u"caf\u00e9", 0.75f}, {u"hats", 1.5f}}));
    EXPECT_TRUE(messages.Saw("2 lines were skipped"));
    EXPECT_TRUE(messages.Saw("line 3:\r\nshoes\tExact\tabout 2"));
}

TEST_F(KeywordPriceImportDialog, AFileThatIsNoExportIsRefused) {
    const std::string refused[] = {"just one line\twith a tab\n", "no tabs here\n1 2 3\n",
                                   "a\t" + std::string(600, 'x') + "\nb\t1\n", ""};
    for (const std::string& bytes : refused) {
        messages.Clear();
        EXPECT_FALSE(dialog.LoadFile(dir.Write("bad.txt", bytes)));
        EXPECT_TRUE(messages.Saw("The import failed."));
        EXPECT_TRUE(dialog.File().lines.empty());
        EXPECT_EQ(dialog.priceField()->count(), 0);
    }
}

class PricePerClickDialog : public ::testing::Test {
  protected:
    static PriceList List() {
        PriceList list;
        list["blue shoes"] = {3, 0.5f, "blue shoes"};
        list["red shoes"] = {7, 1.2f, "red shoes"};
        list["boots"] = {3, 2.f, "boots"};
        return list;
    }
    // Types text into the price cell of row as the user does: through the cell's editor.
    static void TypePrice(QTableWidget& table, int row, const QString& text) {
        const QModelIndex index = table.model()->index(row, 1);
        QAbstractItemDelegate* delegate = table.itemDelegateForColumn(1);
        QWidget* editor = delegate->createEditor(table.viewport(), QStyleOptionViewItem(), index);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        for (const QChar c : text) {
            QString typed = edit->text() + c;
            int pos = static_cast<int>(typed.size());
            if (edit->validator()->validate(typed, pos) != QValidator::Invalid) edit->setText(typed);
        }
        delegate->setModelData(editor, table.model(), index);
        delete editor;
    }
};

TEST_F(PricePerClickDialog, RowsComeHighestRankFirstAndPricesReadWithTwoDecimals) {
    CKeyWordPrice dialog(19);
    dialog.FillList(List());
    QTableWidget& table = *dialog.table();
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), "Keywords");
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.item(0, 0)->text(), "red shoes");
    EXPECT_EQ(table.item(1, 0)->text(), "boots"); // equal ranks: the last entry first
    EXPECT_EQ(table.item(2, 0)->text(), "blue shoes");
    EXPECT_EQ(table.item(0, 1)->text(), "1.20");
    SaveScreenshot(dialog, "price-per-click");

    TypePrice(table, 0, "1.5");
    EXPECT_EQ(table.item(0, 1)->text(), "1.50");
    TypePrice(table, 1, "");
    EXPECT_EQ(table.item(1, 1)->text(), "0.00");
    TypePrice(table, 2, "-3x.25"); // the minus and the letter are refused as they are typed
    EXPECT_EQ(table.item(2, 1)->text(), "3.25");

    PriceMap result;
    dialog.CollectPrices(result);
    EXPECT_EQ(result, (PriceMap{{"red shoes", 1.5f}, {"boots", 0.f}, {"blue shoes", 3.25f}}));
    EXPECT_EQ(CKeyWordPrice(21).table()->horizontalHeaderItem(0)->text(), "Referrer");
}

TEST_F(PricePerClickDialog, ATextListedTwiceKeepsItsUpperRowAndCancelIsReported) {
    CKeyWordPrice dialog(39);
    dialog.FillList(List());
    QTableWidget& table = *dialog.table();
    table.item(2, 0)->setText("red shoes"); // the lower row repeats the upper row's text
    table.item(2, 1)->setText("9.00");
    table.item(1, 1)->setText(""); // an emptied cell
    PriceMap result;
    dialog.CollectPrices(result);
    EXPECT_FLOAT_EQ(result.at("red shoes"), 1.2f);
    EXPECT_FLOAT_EQ(result.at("boots"), 0.f);

    dialog.reject();
    EXPECT_TRUE(dialog.Cancelled());
}

} // namespace
} // namespace quarn::test

#include "HeadlessMainWindow.h"
#include "app/CDaoViewDoc.h"
#include "dialogs/KeywordDialogsInstall.h"

namespace quarn::test {
namespace {

TEST(KeywordDialogsInstall, TheMenuOffersTheKeywordPriceImport) {
    TempDir home;
    ScriptedMessages messages;
    HeadlessMainWindow window(home.path());
    QuarnStartup& app = window.app();
    ASSERT_TRUE(app.ok());
    EXPECT_FALSE(app.document()->Ui().CommandHandler(ViewCommand::ImportKeywordPrices));
    OfferKeywordDialogs(app);
    EXPECT_TRUE(app.document()->Ui().CommandHandler(ViewCommand::ImportKeywordPrices));
}

} // namespace
} // namespace quarn::test
