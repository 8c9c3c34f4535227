#include "scan/ScanFiles.h"

#include <system_error>

#include "platform/Messages.h"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Whether path lies inside folder (both made absolute and normal, compared by components).
bool Inside(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue; // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    return pi != p.end();
}

} // namespace

fs::path ClickPathStorePath(const fs::path& runStore) {
    const std::string name = runStore.filename().string();
    const std::size_t dot = name.find(".db");
    if (dot == std::string::npos) return runStore;
    return runStore.parent_path() / (name.substr(0, dot) + "clp.db");
}

fs::path StoreIndexFolder(const fs::path& store) {
    fs::path p = store;
    return p.replace_extension(".index");
}

bool EraseTableFiles(const fs::path& store, const fs::path& resultFolder) {
    if (!Inside(store, resultFolder)) {
        ShowMessage("didn't succeed to erase old file" + store.string());
        return false;
    }
    std::error_code ec;
    const fs::path index = StoreIndexFolder(store);
    if (fs::is_directory(index, ec)) fs::remove_all(index, ec);
    if (fs::exists(store, ec)) {
        if (!fs::remove(store, ec) || ec) {
            ShowMessage("didn't succeed to erase old file" + store.string());
            return false;
        }
    }
    return true;
}

const std::vector<std::string>& FreshScanFiles() {
    static const std::vector<std::string> names = {
        "adwords_usrs",  "extref_usrs",  "keywords_usrs",   "err_404",           "adwords_noimages",
        "long_browsers", "referers_ppc", "extref_noimages", "keywords_noimages", "ipv6"};
    return names;
}

void DeleteScanFile(const fs::path& folder, const std::string& name, const fs::path& resultFolder) {
    const fs::path path = folder / name;
    if (name.find('/') != std::string::npos || !Inside(path, resultFolder)) return;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

int ReferrerTaskKind(const std::string& key, const std::string& sub, std::int32_t reportId,
                     std::int32_t secondColumnType, int current) {
    const bool noSub = sub.empty() || sub == "NULL";
    if (key == "SEARCH_ENGINE") {
        if (noSub) return 0;
        if (sub == "PAGE" || sub == "PHRASE") return 5;
        return -1;
    }
    if (key == "PAGE") {
        if (noSub) return secondColumnType >= 91 && secondColumnType <= 94 ? 6 : 1;
        if (sub == "PHRASE" || sub == "WORD_SET") return 5;
        return -1;
    }
    if (key == "WORD_SET" || key == "PHRASES" || key == "WORDS" || key == "REFERERS_SHORT") {
        if (reportId == 39) return 7;
        return sub == "PAGE" ? 5 : 2;
    }
    if (key == "REFERER_TYPE") return 3;
    if (key == "ENTRY_PAGE") return 4;
    if (key == "EXTERNAL_REFERER_SHORT") return reportId == 39 ? current : 5;
    return current;
}

std::vector<ReferrerReportTask> BuildReferrerReportTasks(const ReportDefinitionMap& definitions) {
    std::vector<ReferrerReportTask> tasks;
    for (const auto& [id, def] : definitions) {
        if (id == 37 || !def.HasFieldTable() || !def.RefererSection) continue;
        ReferrerReportTask task;
        task.reportId = id;
        // The column after the page tells the cross table of pages and engines.
        std::int32_t secondType = -1;
        int seen = 0;
        for (const auto& column : def.columns)
            if (column.fieldCode != -1 && ++seen == 2) {
                secondType = column.fieldCode;
                break;
            }
        const int kind = ReferrerTaskKind(def.text_col16, def.text_col17, id, secondType);
        if (kind < 0) {
            // No builder reads such a row key and detail: the report is left out, the scan goes on.
            ShowMessage("The report \"" + def.name + "\" is not generated: its row key " + def.text_col16 +
                        " with the detail " + def.text_col17 + " is not a referrer report.");
            continue;
        }
        task.kind = kind;
        task.name = def.name;
        task.title = def.title;
        task.subtitle = def.subtitle1_html == "NULL" ? std::string() : def.subtitle1_html;
        for (const auto& column : def.columns) {
            task.columnNames.push_back(column.caption);
            if (column.fieldCode != -1) task.columnTypes.push_back(column.fieldCode);
        }
        task.columnTypes.push_back(-1);
        tasks.push_back(std::move(task));
    }
    // The eleventh task stands for the entry-page referrers.
    if (tasks.size() > 10) tasks[10].kind = 6;
    return tasks;
}

} // namespace quarn
