// Reads arbitrary bytes as a page-history file: the index, every record the index names and
// the bytes' own offsets, then merges and rewrites the file, so that lengths and pair counts
// of any value stay inside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Bytes.h"
#include "reports/PageHistory.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("quarn-fuzz-history-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path p = Folder() / "pagesInbounds";
    if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (const auto& [page, offset] : quarn::IndexPageHistoryFile(p)) {
        quarn::PageDayMap days;
        quarn::LoadPageHistoryRecord(p, offset, days);
    }
    if (size >= 4) {
        quarn::PageDayMap days;
        quarn::LoadPageHistoryRecord(p, quarn::le::GetI32(data) % static_cast<std::int64_t>(size + 16), days);
    }
    quarn::PageHistoryMap history;
    history[1][0].count = 1;
    const std::int32_t reference = size >= 8 ? quarn::le::GetI32(data + 4) : 0;
    quarn::WritePageHistoryFile(p, history, reference);
    return 0;
}
