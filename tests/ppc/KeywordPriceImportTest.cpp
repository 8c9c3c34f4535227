#include <gtest/gtest.h>

#include "ppc/KeywordPriceImport.h"

namespace quarn::test {
namespace {

TEST(KeywordPriceText, OnlyDecimalNumbersOfZeroOrMoreArePrices) {
    struct Case {
        std::u16string text;
        bool ok;
        float price;
    };
    const Case cases[] = {
        {u"1.25", true, 1.25f}, {u" 0.5 ", true, 0.5f}, {u"3", true, 3.f},     {u"0", true, 0.f},
        {u"-1", false, 0},      {u"1,25", false, 0},    {u"$1.25", false, 0},  {u"", false, 0},
        {u"nan", false, 0},     {u"inf", false, 0},     {u"1.5 EUR", false, 0}, {u"1e99", false, 0},
    };
    for (const Case& c : cases) {
        float price = -7;
        EXPECT_EQ(ParsePrice(c.text, price), c.ok) << std::string(c.text.begin(), c.text.end());
        if (c.ok) {
            EXPECT_FLOAT_EQ(price, c.price);
        }
    }
}

TEST(KeywordPriceText, ACellWithTwoColonsStandsForItsWordAndAKeywordListedTwiceKeepsItsFirstPrice) {
    const PriceExport file = ReadPriceExport("Keyword\tBid\nshoes::broad\t1\nshoes\t2\n", PriceNetwork::Search);
    ASSERT_TRUE(file.accepted);
    EXPECT_EQ(file.lines[1][0], u"shoes");
    const PriceImport prices = CollectPrices(file, PriceNetwork::Search);
    EXPECT_EQ(prices.prices, (std::map<std::u16string, float>{{u"shoes", 1.f}}));
}

} // namespace
} // namespace quarn::test
