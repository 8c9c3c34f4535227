// The anonymous-proxy files on arbitrary bytes: the first byte picks the file that gets the
// rest; loading never crashes and every address it keeps is a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ppc/ClickAbuseReference.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("quarn_fuzz_proxies_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::filesystem::path folder = Folder();
    for (const char* name : {kProxyListFileName, kNewProxyListFileName, kCustomProxyFileName})
        std::filesystem::remove(folder / name);
    const char* names[] = {kProxyListFileName, kNewProxyListFileName, kCustomProxyFileName};
    std::ofstream(folder / names[data[0] % 3], std::ios::binary) << bytes;
    ProxyAddresses proxies;
    LoadProxyLists(folder, 1000, proxies);
    for (const auto& [address, type] : proxies)
        if (address.empty()) std::abort();
    (void)DecodeCustomProxies(bytes);
    (void)KeepProxyEntryLines(bytes);
    SharedDialupRanges ranges;
    ranges.Load({bytes});
    (void)ranges.Contains(bytes);
    return 0;
}
