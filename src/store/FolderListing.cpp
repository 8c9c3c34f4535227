#include "store/FolderListing.h"

#include <algorithm>
#include <filesystem>

#include "platform/Ansi.h"

namespace quarn {

void ListSubfolders(const std::u16string& folder, std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    const fs::path dir(Utf16ToUtf8(folder));
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_directory(typeEc)) continue;
        std::string name = Utf8ToAnsi(it->path().filename().string());
        if (name.size() > 1023) name.resize(1023);
        found.push_back(std::move(name));
    }
    // The platform's own search order is arbitrary here; by name is what the user expects.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

} // namespace quarn
