// The files a scan derives from the run's store and deletes before it writes: the click-path
// store, the ".index" folder, the per-project files of a fresh scan, and the referrer tasks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"

namespace quarn {

// The click-path store of a run's store: ".db" and what follows it in the file name become
// "clp.db" ("shop.db" -> "shopclp.db"); a file name without ".db" stays as it is. The folders
// of the path never change, whatever they are called.
std::filesystem::path ClickPathStorePath(const std::filesystem::path& runStore);
// The index folder of a store: the file name's ".db" replaced by ".index".
std::filesystem::path StoreIndexFolder(const std::filesystem::path& store);

// Deletes a store and its index folder. Refuses (message, false) anything outside resultFolder;
// a store that cannot be deleted gives "didn't succeed to erase old file" with the path.
bool EraseTableFiles(const std::filesystem::path& store, const std::filesystem::path& resultFolder);

// The files of the click-path store's folder a non-cumulative scan deletes first.
const std::vector<std::string>& FreshScanFiles();
// Deletes one file of folder (only a plain file name, only inside resultFolder); a missing file is
// no error.
void DeleteScanFile(const std::filesystem::path& folder, const std::string& name,
                    const std::filesystem::path& resultFolder);

// One referrer report of a scan.
struct ReferrerReportTask {
    std::int32_t reportId = 0;
    int kind = 0;
    std::string name, title, subtitle;
    std::vector<std::string> columnNames;
    std::vector<std::int32_t> columnTypes; // ended by -1
};

// The kind code of a referrer report from its key-field and sub-key names; -1 for a combination
// no kind stands for (the report gets no task then). secondColumnType: the code of the column
// after the key (91 to 94 make a page report the cross table of pages and engines).
int ReferrerTaskKind(const std::string& keyField, const std::string& subKey, std::int32_t reportId,
                     std::int32_t secondColumnType, int current = 0);

// One task per referrer-section definition with a field table, in id order, report 37 left out.
// As many tasks as such definitions exist: nothing is sized by a fixed count.
std::vector<ReferrerReportTask> BuildReferrerReportTasks(const ReportDefinitionMap& definitions);

inline constexpr const char* kReferrerChartColours[15] = {
    "#008040", "#ff0000", "#00e0ff", "#ff0000", "#00e0ff", "#ff0000", "#00e0ff", "#ff0000",
    "#00e0ff", "#ff0000", "#008040", "#ff0000", "#00e0ff", "#008040", ""};

} // namespace quarn
