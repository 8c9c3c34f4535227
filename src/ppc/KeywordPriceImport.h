// Reading an advertising account's tab-separated export of prices per click: the lines and
// fields, the guessed price and keyword columns and first data line, and the price list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

enum class PriceNetwork { Search = 0, Display = 1 };

struct PriceExport {
    std::vector<std::vector<std::u16string>> lines;
    int priceColumn = -1;   // 0-based; -1 while not found
    int keywordColumn = -1; // -1: none (the price is in the first column)
    int firstLine = -1;     // the first data line; the line before it, when there is one, names the columns
    bool accepted = false;  // tab-separated, more than one line, no field over 500 characters
};

inline constexpr std::size_t kMaxPriceField = 500;

// bytes: UTF-16LE after a byte-order mark, otherwise Windows-1252. The first field that starts
// with a digit is taken for the first price; its keyword is one column before it (two on the
// search network when there is room).
PriceExport ReadPriceExport(std::string_view bytes, PriceNetwork network);

struct PriceImport {
    std::map<std::u16string, float> prices; // first price of a keyword wins
    int skipped = 0;                        // data lines whose price is no number
    int firstSkipped = -1;                  // 0-based line number of the first of them
};
// The keyword -> price list from the first data line on; nothing without a keyword column.
// Display-network referrers lose a leading double quote and then a leading "www.".
PriceImport CollectPrices(const PriceExport& file, PriceNetwork network);

// A decimal price of 0 or more (blanks around it allowed); false when the text is no number.
bool ParsePrice(std::u16string_view text, float& price);

} // namespace quarn
