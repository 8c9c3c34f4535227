#include "util/PageAliases.h"

#include "platform/AtomicFile.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/Ansi.h"
#include "platform/Bytes.h"
#include "util/ProjectFileNames.h"

namespace quarn {

std::filesystem::path PageAliasesFolder(const std::filesystem::path& resultFolder,
                                        const std::filesystem::path& projectFolder) {
    return resultFolder.empty() ? projectFolder : resultFolder;
}

void LoadPageAliases(PageAliasMap& map, const std::filesystem::path& folder) {
    map.clear();
    std::ifstream in(folder / kPageAliasesFileName, std::ios::binary);
    if (!in) return;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(le::GetU16(bytes.data() + 2 * i));

    const std::u16string_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t lf = all.find(u'\n', start);
        if (lf == std::u16string_view::npos) lf = all.size();
        const std::u16string_view line = all.substr(start, lf - start);
        start = lf + 1;
        if (line.empty()) continue;
        const std::size_t tab = line.find(u'\t');
        if (tab == std::u16string_view::npos) continue;
        std::u16string alias;
        for (char16_t c : line.substr(tab + 1))
            if (c != u'\t') alias.push_back(c);
        if (alias.empty()) continue;
        const std::u16string_view page = line.substr(0, tab);
        std::string key = Utf16ToAnsi(page.substr(0, kPageAliasKeyLength));
        map.emplace(std::move(key), PageAlias{Utf16ToAnsi(page), std::move(alias)});
    }
}

bool LoadPageAliasesOnDemand(PageAliasMap& map, bool aliasMode, const std::filesystem::path& folder) {
    if (aliasMode && map.empty()) LoadPageAliases(map, folder);
    return aliasMode && !map.empty();
}

const std::u16string* FindPageAlias(const PageAliasMap& map, std::string_view page) {
    const std::string_view key = page.substr(0, kPageAliasKeyLength);
    const auto [first, last] = map.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second.page == page) return &it->second.alias;
    return nullptr;
}

bool SavePageAliases(const PageAliasMap& map, const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kPageAliasesFileName;
    std::string out;
    auto putUnits = [&out](std::u16string_view units) {
        // TAB and LF cannot stand inside a field of a line.
        std::size_t n = 0;
        for (char16_t c : units) {
            if (c == u'\t' || c == u'\n') continue;
            if (n++ == kPageAliasMaxUnits) break;
            char b[2];
            le::PutU16(b, c);
            out.append(b, 2);
        }
    };
    char tab[2], lf[2];
    le::PutU16(tab, u'\t');
    le::PutU16(lf, u'\n');
    for (const auto& [key, entry] : map) {
        if (entry.alias.empty()) continue;
        putUnits(AnsiToUtf16(entry.page));
        out.append(tab, 2);
        putUnits(entry.alias);
        out.append(lf, 2);
    }
    std::error_code ec;
    if (out.empty()) {
        std::filesystem::remove(path, ec);
        return !ec;
    }
    // A failed write keeps the old aliases.
    return ReplaceFileContents(path, out);
}

} // namespace quarn
