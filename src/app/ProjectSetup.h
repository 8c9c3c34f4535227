// What the project dialogs check and do, without windows: the cleaning of a typed site name,
// project names, the list of projects with their sizes and definitions, the creation of a
// project from another one's settings, opening and deleting a project, and the month stores of
// a monthly project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProjectDatabase.h"
#include "config/ProjectSettingTables.h"

namespace quarn {

class CDaoViewDoc;

// The site name as typed, without its leading blanks, a leading "http:" with the slashes after
// it, then a leading "www." and then "www2." (case-sensitive; "https:" is kept). False with
// message set when nothing or nothing but blanks was typed ("You must enter a Website name")
// or nothing is left ("You must enter a valid Website name").
bool CleanSiteName(std::string_view typed, std::string& cleaned, std::string& message);

// A new project's name from what was typed (leading blanks dropped, at most 160 characters).
// It must be one plain folder name other than "default"; false with the message otherwise.
bool CheckNewProjectName(std::u16string_view typed, std::u16string& name, std::string& message);

// One row of the project list.
struct ProjectListRow {
    std::u16string name; // "default" or the folder's name
    std::uint64_t bytes = 0;
    int type = 0; // 0 not cumulative, 1 by months, 2 by year
    std::string domain;
    std::string description;
};

// The default project first, then every folder of "Projects" in name order, with their
// "RepInfo.inf" read without being opened for writing. A missing file or an unknown type adds
// its message (the row still counts as not cumulative).
std::vector<ProjectListRow> ListProjects(const std::filesystem::path& dataFolder,
                                         std::vector<std::string>& messages);

// Bytes of every file below folder; links are counted as themselves, never followed.
std::uint64_t FolderBytes(const std::filesystem::path& folder);
// "%.2f" of bytes / 1000 (whole) / 1000.0: 1,234,567 gives "1.23".
std::string FolderSizeText(std::uint64_t bytes);
// The list's type column: "No Cumulative", "Cumulative by Months", "Cumulative - Year".
const char* ProjectListTypeText(int type);

// The main page of a project definition: line 4, or line 6 once a cumulative scan wrote its
// two dates in between.
std::string MainPageOfDefinition(const std::vector<std::string>& lines);

// What the new-project dialog hands over.
struct NewProjectRequest {
    std::u16string typedName;
    int type = 0;
    std::string typedSite;
    std::string description;
    std::string mainPage;
    std::u16string sourceProject; // empty or "Default": the default project
    bool subDomains = false;
    // The virtual hosts the user already decided; null: none decided yet.
    const VirtualHostMap* decidedHosts = nullptr;
    // Called with the new project's copied hosts when sub-domains are on and none were decided
    // (the virtual-hosts dialog); null: the copied hosts stay.
    std::function<void(VirtualHostMap&)> editHosts;
};

// Creates the project: every check first, then the folder, the copies of the source's
// "ReportsDef.mdb" and "aliases" ("Months/aliases" for a monthly project), "RepInfo.inf", the
// virtual hosts and the sub-domain switch; only then do the site domain, the document's current
// project and its caption change. A failed step is reported and the half-made folder removed.
// The caller reloads the project afterwards.
bool CreateProjectFrom(CDaoViewDoc& doc, const NewProjectRequest& request);

// Makes the listed project current: name, type, site domain and main page from its definition
// (the default project's domain when it has none), the caption; the caller reloads it.
void SelectProject(CDaoViewDoc& doc, const std::u16string& name, int type);

// Deletes a named project's folder, only inside "Projects" and never through a link; the
// default project and the open one are refused with a message.
bool DeleteProject(CDaoViewDoc& doc, const std::u16string& name);

// The month stores of a monthly project: "<year>-<month>.index" folders of its month folder
// (month 1 to 12), as their store names ("2008-3.db") and their list texts ("March 2008"), in
// the folder's name order.
struct MonthStore {
    std::u16string storeName;
    std::string text;
};
std::vector<MonthStore> ListMonthStores(const std::filesystem::path& monthFolder);

// The query choice of the site-domain dialog. Its positions are "Discard queries", "Do not
// discard queries", "Discard selectivelly queries", "Keep selectivelly queries"; the scan's
// policy codes are 1, 0, 2 and 3 for them (0 keeps every query).
int QueryPolicyOfChoice(int position);
// The position that shows a stored policy: 2 while the discard list has entries, else 3 while
// the keep list has, else the stored policy's own position.
int QueryChoiceOfPolicy(int policy, const QueryLists& lists);
// What a choice changes. edited: the list the selective sub-dialog handed back when the user
// changed it (null: unchanged or no sub-dialog). Empties lists the choice rules out; policy is
// the code to save, or -1 when nothing is saved; listsChanged: the lists are to be saved.
struct QueryChoiceOutcome {
    int policy = -1;
    bool listsChanged = false;
};
QueryChoiceOutcome ApplyQueryChoice(int position, QueryLists& lists, const QueryExtensionList* edited);

// The same choice on the global settings page, whose lists decide differently: it opens on 3
// when the keep list has entries, else 2 for discard entries, else the stored policy's
// position (a selective policy with empty lists shows its own position).
int SetupQueryChoiceOfPolicy(int policy, const QueryLists& lists);
// After a choice the page shows position and stores policy. A selective choice follows the
// lists (its own list first, then the other, else "Discard queries"); a plain one empties both.
struct SetupQueryOutcome {
    int position = 0;
    int policy = 1;
    bool listsChanged = false;
};
SetupQueryOutcome ApplySetupQueryChoice(int position, QueryLists& lists, const QueryExtensionList* edited);

// "year/month/day hour:minute:second" of a calendar time, unpadded ("2008/3/2 7:5:9").
std::string CaptionTimeText(std::int32_t seconds);

} // namespace quarn
