// Reads arbitrary bytes as an advertising account's price export on both networks and collects
// the prices of the guessed columns.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ppc/KeywordPriceImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const quarn::PriceNetwork network : {quarn::PriceNetwork::Search, quarn::PriceNetwork::Display}) {
        quarn::PriceExport file = quarn::ReadPriceExport(bytes, network);
        (void)quarn::CollectPrices(file, network);
        // A column the user picks may lie beyond any line.
        file.keywordColumn = 7;
        file.priceColumn = 0;
        (void)quarn::CollectPrices(file, network);
    }
    return 0;
}
