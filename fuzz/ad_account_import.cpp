// The advertising-account import on arbitrary bytes: it never crashes and keeps only sites
// with clicks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ppc/AdAccountImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    AdAccountFigures figures;
    bool cost = false;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadAdAccountExport(bytes, figures, cost);
    ReadAdAccountExport(bytes, figures, cost);
    for (const auto& [site, f] : figures.sites)
        if (site.empty() || f.clicks <= 0) std::abort();
    return 0;
}
