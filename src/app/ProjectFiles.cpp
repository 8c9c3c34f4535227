#include "app/ProjectFiles.h"

#include <system_error>

namespace quarn {

bool IsPlainComponent(std::u16string_view text) {
    if (text.empty() || text == u"." || text == u"..") return false;
    for (char16_t c : text)
        if (c == u'/' || c == u'\\' || c == u'\0') return false;
    return true;
}

std::filesystem::path ClickPathStoreOf(const std::filesystem::path& store) {
    std::filesystem::path p = store;
    std::string name = store.filename().string();
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".db") == 0) name.resize(name.size() - 3);
    p.replace_filename(name + "clp.db");
    return p;
}

std::filesystem::path IndexFolderOf(const std::filesystem::path& store) {
    std::filesystem::path p = store;
    p.replace_extension(".index");
    return p;
}

namespace {

// Whether target lies strictly inside root, compared on absolute, lexically normal paths of
// the parent folder (resolved, so that a linked parent cannot lead outside) and the name.
bool LiesInside(const std::filesystem::path& root, const std::filesystem::path& target) {
    std::error_code ec;
    const std::filesystem::path r = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    const std::filesystem::path parent = std::filesystem::weakly_canonical(target.parent_path(), ec);
    if (ec) return false;
    const std::filesystem::path name = target.filename();
    if (name.empty() || name == "." || name == "..") return false;
    const std::filesystem::path full = parent / name;
    auto ri = r.begin();
    auto fi = full.begin();
    for (; ri != r.end(); ++ri, ++fi)
        if (fi == full.end() || *ri != *fi) return false;
    return fi != full.end();
}

} // namespace

bool RemoveInside(const std::filesystem::path& root, const std::filesystem::path& target) {
    if (!LiesInside(root, target)) return false;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(target, ec);
    if (ec || !std::filesystem::exists(status)) return true;
    if (std::filesystem::is_directory(status))
        std::filesystem::remove_all(target, ec);
    else
        std::filesystem::remove(target, ec);
    return !ec;
}

void RemoveStoreInside(const std::filesystem::path& root, const std::filesystem::path& store) {
    if (store.empty()) return;
    RemoveInside(root, store);
    RemoveInside(root, IndexFolderOf(store));
    const std::filesystem::path clp = ClickPathStoreOf(store);
    RemoveInside(root, clp);
    RemoveInside(root, IndexFolderOf(clp));
}

const std::vector<std::string>& ProjectResultFileNames() {
    static const std::vector<std::string> names = {
        "unclosedSess",
        "ipv6",
        "clPathRefs",
        "adwords_usrs",
        "extref_usrs",
        "keywords_usrs",
        "err_404",
        "adwords_noimages",
        "long_browsers",
        "referers_ppc",
        "extref_noimages",
        "keywords_noimages",
        "pagesInbounds",
        "pagesOutbounds",
        "filters_in",
        "KWOptimizer.db",
        "rUsrsRec_16.db",
        "rUsrsRec_18.db",
        "rUsrsRec_19.db",
        "rUsrsRec_21.db",
        "rUsrsRec_39.db",
        "tmpBase.db",
        "Err404Internal.db",
        "Err404InternalTmp.db",
        "cust_rep.db",
        "p_robots",
        "p_robots2",
        "MonthlCumul_clPathRefs",
        "YearlCumul_clPathRefs",
        "General_clPathRefs",
    };
    return names;
}

} // namespace quarn
