// The plain program-wide lists of conf.mdb: AOL ranges, file types, page titles and rated
// websites, and the transmit permission.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/FileTypeEntry.h"

namespace quarn {

class SettingsDatabase;
class FileTypeClassifier;

void LoadAOLRange(SettingsDatabase& db, std::vector<std::string>& ranges);
bool WriteAOLRange(SettingsDatabase& db, const std::vector<std::string>& ranges);

// Adds every row's extension to the classifier's set of its kind (the sets are not emptied).
void LoadFileTypes(SettingsDatabase& db, FileTypeClassifier& classifier);
// A kind other than exactly "RESOURCE" or "FILE" is written as "PAGE".
bool WriteFileTypes(SettingsDatabase& db, const std::vector<FileTypeEntry>& entries);

void LoadHtmlTitles(SettingsDatabase& db, std::map<std::string, std::string>& titles);
// Writes only the titles whose file name is one of reportFiles (exact comparison).
void WriteHtmlTitles(SettingsDatabase& db, const std::map<std::string, std::string>& titles,
                     const std::set<std::string>& reportFiles);

// Creates [BannedWebsites] silently when it cannot be read.
void LoadBannedWebsites(SettingsDatabase& db, std::map<std::string, int16_t>& sites);
// Inserts the websites known is missing and updates the others, one statement each; a failed
// statement shows both boxes and the save goes on. known is updated as it goes.
void WriteBannedWebsites(SettingsDatabase& db, std::map<std::string, int16_t>& known,
                         const std::map<std::string, int16_t>& given);

// 1 agreed, -1 refused once, -2 refused for good, 0 none (also when conf.mdb fails to open).
int LoadPermissionToTransmit(const std::filesystem::path& confMdb);
void SavePermissionToTransmit(const std::filesystem::path& confMdb, int answer);

} // namespace quarn
