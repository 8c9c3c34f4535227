#include "app/ProjectSetup.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "app/ProjectFiles.h"
#include "app/RepInfoFile.h"
#include "config/ProjectSettingTables.h"
#include "config/ProjectSettings.h"
#include "platform/Ansi.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "store/FolderListing.h"
#include "util/Calendar.h"
#include "util/SiteContext.h"

namespace fs = std::filesystem;

namespace quarn {

namespace {

constexpr std::size_t kNameLimit = 160;
constexpr std::size_t kDefinitionTextLimit = 299;
constexpr char kRepInfoName[] = "RepInfo.inf";
constexpr char kAliasesName[] = "aliases";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Cut(std::string text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string Line(const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? lines[i] : std::string();
}

// Copies one file; a missing source is no failure (a project without page aliases).
bool CopyIfPresent(const fs::path& from, const fs::path& to, bool required, std::string& failure) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        if (!required) return true;
        failure = "Cannot copy " + from.string() + ": the file is missing";
        return false;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        failure = "Cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

bool CleanSiteName(std::string_view typed, std::string& cleaned, std::string& message) {
    std::size_t at = typed.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        message = "You must enter a Website name";
        return false;
    }
    std::string_view rest = typed.substr(at);
    if (StartsWith(rest, "http:")) {
        rest.remove_prefix(5);
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
    }
    if (StartsWith(rest, "www.")) rest.remove_prefix(4);
    if (StartsWith(rest, "www2.")) rest.remove_prefix(5);
    if (rest.empty()) {
        message = "You must enter a valid Website name";
        return false;
    }
    cleaned.assign(rest);
    message.clear();
    return true;
}

bool CheckNewProjectName(std::u16string_view typed, std::u16string& name, std::string& message) {
    if (typed.size() > kNameLimit) typed = typed.substr(0, kNameLimit);
    const std::size_t at = typed.find_first_not_of(u' ');
    if (at == std::u16string_view::npos) {
        message = "You must enter a project name";
        return false;
    }
    name.assign(typed.substr(at));
    // The name becomes one folder of "Projects": anything that would lead elsewhere, or take
    // the default project's name, is refused before anything is made.
    if (name == u"default" || !IsPlainComponent(name)) {
        message = "The project name is not valid: " + Utf16ToUtf8(name);
        return false;
    }
    message.clear();
    return true;
}

std::uint64_t FolderBytes(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_regular_file(st)) {
            const std::uintmax_t size = it->file_size(ec);
            if (!ec) total += size;
            ec.clear();
        }
    }
    return total;
}

std::string FolderSizeText(std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes / 1000) / 1000.0);
    return text;
}

const char* ProjectListTypeText(int type) {
    switch (type) {
    case 0:
        return "No Cumulative";
    case 1:
        return "Cumulative by Months";
    default:
        return "Cumulative - Year";
    }
}

std::string MainPageOfDefinition(const std::vector<std::string>& lines) {
    return lines.size() >= 6 ? lines[5] : Line(lines, 3);
}

std::vector<ProjectListRow> ListProjects(const fs::path& dataFolder, std::vector<std::string>& messages) {
    std::vector<ProjectListRow> rows;
    ProjectListRow def;
    def.name = u"default";
    def.bytes = FolderBytes(dataFolder / "default");
    std::vector<std::string> lines;
    if (ReadRepInfoLines(dataFolder / "default" / kRepInfoName, lines)) def.domain = Line(lines, 1);
    rows.push_back(std::move(def));

    const fs::path projects = dataFolder / "Projects";
    std::vector<std::string> names;
    ListSubfolders(projects.u16string(), names);
    for (const std::string& name : names) {
        ProjectListRow row;
        row.name = AnsiToUtf16(name);
        const fs::path folder = projects / fs::path(AnsiToUtf8(name));
        row.bytes = FolderBytes(folder);
        lines.clear();
        const fs::path info = folder / kRepInfoName;
        // Read only: a read-only definition keeps its type.
        if (!ReadRepInfoLines(info, lines)) {
            messages.push_back("Error: file " + info.string() +
                               " is missing. Quarn will consider this project as non cumulative");
        } else if (!lines.empty()) {
            const long type = CAtol(lines[0]);
            if (type >= 0 && type <= 2)
                row.type = static_cast<int>(type);
            else
                messages.push_back("can't recognize the format of project definition in:" + folder.string());
            row.domain = Line(lines, 1);
            row.description = Line(lines, 2);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool CreateProjectFrom(CDaoViewDoc& doc, const NewProjectRequest& request) {
    std::u16string name;
    std::string message;
    if (!CheckNewProjectName(request.typedName, name, message)) {
        ShowMessage(message, MsgIcon::Exclamation);
        return false;
    }
    const fs::path projects = doc.GetDataFolder() / "Projects";
    std::error_code ec;
    fs::create_directories(projects, ec);
    if (ec) {
        ShowMessage("Error " + std::to_string(ec.value()) + ":Cannot create a directory Projects",
                    MsgIcon::Exclamation);
        return false;
    }
    const fs::path folder = projects / fs::path(Utf16ToUtf8(name));
    if (fs::exists(fs::symlink_status(folder, ec))) {
        ShowMessage("Cannot create project \"" + Utf16ToUtf8(name) + "\" since it already exist!",
                    MsgIcon::Exclamation);
        return false;
    }
    std::string site;
    if (!CleanSiteName(Cut(request.typedSite, kNameLimit), site, message)) {
        ShowMessage(message, MsgIcon::Exclamation);
        return false;
    }
    const std::u16string& source = request.sourceProject;
    const fs::path sourceFolder = source.empty() || source == u"Default" ? doc.GetDataFolder() / "default"
                                  : IsPlainComponent(source) ? projects / fs::path(Utf16ToUtf8(source))
                                                             : fs::path();
    if (sourceFolder.empty()) {
        ShowMessage("The project name is not valid: " + Utf16ToUtf8(source), MsgIcon::Exclamation);
        return false;
    }
    const int type = request.type == 1 || request.type == 2 ? request.type : 0;

    if (!fs::create_directory(folder, ec) || ec) {
        ShowMessage("Error " + std::to_string(ec.value()) + ":Cannot create Project \"" + Utf16ToUtf8(name) +
                        "\"",
                    MsgIcon::Exclamation);
        return false;
    }
    // From here on a failure removes what was made, so no half project is left behind.
    auto fail = [&](const std::string& text) {
        ShowMessage(text, MsgIcon::Exclamation);
        RemoveInside(projects, folder);
        return false;
    };
    const fs::path database = folder / std::string(kProjectDatabaseName);
    std::string failure;
    if (!CopyIfPresent(sourceFolder / std::string(kProjectDatabaseName), database, true, failure))
        return fail(failure);
    fs::path aliasesFolder = folder;
    if (type == 1) {
        aliasesFolder = folder / kMonthStoresFolderName;
        fs::create_directory(aliasesFolder, ec);
        if (ec) return fail("Cannot create " + aliasesFolder.string() + ": " + ec.message());
    }
    if (!CopyIfPresent(sourceFolder / kAliasesName, aliasesFolder / kAliasesName, false, failure))
        return fail(failure);
    if (!WriteRepInfoLines(folder / kRepInfoName,
                           {std::to_string(type), site, Cut(request.description, kDefinitionTextLimit),
                            Cut(request.mainPage, kDefinitionTextLimit)}))
        return fail("Cannot write " + (folder / kRepInfoName).string());

    if (request.subDomains) {
        VirtualHostMap hosts;
        if (request.decidedHosts) {
            hosts = *request.decidedHosts;
        } else {
            LoadVirtualHostsFrom(database, hosts);
            if (request.editHosts) request.editHosts(hosts);
        }
        if (!SaveVirtualHostsTo(database, hosts))
            return fail("Cannot write the virtual hosts into " + database.string());
    }
    // The new project's own settings, not the open project's, take the switch.
    ProjectSettings settings;
    VirtualHostMap untouched;
    SaveSubDomainTo(database, settings, request.subDomains, untouched);

    CurrentSite().SetSiteDomain(site);
    doc.SetProjectName(name);
    doc.SetCumulativeMode(type);
    doc.UpdateCaption(name, CDaoViewDoc::ProjectTypeText(type));
    doc.SetDefaultPageNames(Cut(request.mainPage, kDefinitionTextLimit));
    return true;
}

void SelectProject(CDaoViewDoc& doc, const std::u16string& name, int type) {
    std::vector<std::string> lines;
    const fs::path info = doc.ProjectFolderFor(name) / kRepInfoName;
    if (ReadRepInfoLines(info, lines)) {
        CurrentSite().SetSiteDomain(Line(lines, 1));
        doc.SetDefaultPageNames(MainPageOfDefinition(lines));
    } else {
        std::vector<std::string> def;
        ReadRepInfoLines(doc.GetDataFolder() / "default" / kRepInfoName, def);
        CurrentSite().SetSiteDomain(Line(def, 1));
    }
    doc.SetProjectName(name);
    doc.SetCumulativeMode(type == 1 || type == 2 ? type : 0);
    const char* text = type == 0   ? "No Cumulative"
                       : type == 1 ? "Monthly Cumulative"
                       : type == 2 ? "Yearly Cumulative"
                                   : "";
    doc.UpdateCaption(name, text);
}

bool DeleteProject(CDaoViewDoc& doc, const std::u16string& name) {
    if (name == u"default") {
        ShowMessage("Sorry, deleting the default project can prevent the system to work properly",
                    MsgIcon::Exclamation);
        return false;
    }
    if (!IsPlainComponent(name)) return false;
    if (name == doc.GetProjectName()) {
        ShowMessage("The project " + Utf16ToUtf8(name) + " is open: open another project before deleting it",
                    MsgIcon::Exclamation);
        return false;
    }
    const fs::path projects = doc.GetDataFolder() / "Projects";
    return RemoveInside(projects, projects / fs::path(Utf16ToUtf8(name)));
}

std::vector<MonthStore> ListMonthStores(const fs::path& monthFolder) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    std::vector<MonthStore> stores;
    std::vector<std::string> names;
    ListSubfolders(monthFolder.u16string(), names);
    for (const std::string& name : names) {
        const std::size_t dot = name.find(".index");
        if (dot == std::string::npos || dot + 6 != name.size()) continue;
        const std::string base = name.substr(0, dot);
        // "<year>-<month>": four digits, a minus sign and 1 to 12; anything else is no month store.
        if (base.size() < 6 || base[4] != '-') continue;
        bool digits = true;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (i != 4 && (base[i] < '0' || base[i] > '9')) digits = false;
        if (!digits || base.size() > 7) continue;
        const int month = static_cast<int>(CAtol(base.substr(5)));
        if (month < 1 || month > 12) continue;
        stores.push_back(
            {AnsiToUtf16(base + ".db"), std::string(kMonths[month - 1]) + " " + base.substr(0, 4)});
    }
    return stores;
}

int QueryPolicyOfChoice(int position) {
    switch (position) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        return 3;
    }
}

int QueryChoiceOfPolicy(int policy, const QueryLists& lists) {
    if (!lists.discard.empty()) return 2;
    if (!lists.keep.empty()) return 3;
    return policy == 1 ? 0 : 1;
}

QueryChoiceOutcome ApplyQueryChoice(int position, QueryLists& lists, const QueryExtensionList* edited) {
    QueryChoiceOutcome out;
    switch (position) {
    case 2:
        if (edited) {
            if (!edited->empty()) lists.keep.clear();
            lists.discard = *edited;
            out.listsChanged = true;
        }
        out.policy = !lists.discard.empty() ? 2 : !lists.keep.empty() ? 3 : 0;
        break;
    case 3:
        if (edited) {
            if (!edited->empty()) lists.discard.clear();
            lists.keep = *edited;
            out.listsChanged = true;
        }
        if (lists.keep.empty())
            out.policy = 0;
        else if (edited)
            out.policy = 3;
        break;
    default:
        if (!lists.discard.empty() || !lists.keep.empty()) {
            lists.discard.clear();
            lists.keep.clear();
            out.listsChanged = true;
        }
        out.policy = QueryPolicyOfChoice(position);
        break;
    }
    return out;
}

int SetupQueryChoiceOfPolicy(int policy, const QueryLists& lists) {
    if (!lists.keep.empty()) return 3;
    if (!lists.discard.empty()) return 2;
    if (policy == 1) return 0;
    if (policy == 0) return 1;
    return policy == 2 || policy == 3 ? policy : 0;
}

SetupQueryOutcome ApplySetupQueryChoice(int position, QueryLists& lists, const QueryExtensionList* edited) {
    SetupQueryOutcome out;
    if (position != 2 && position != 3) {
        out.position = position == 1 ? 1 : 0;
        out.policy = QueryPolicyOfChoice(out.position);
        if (!lists.discard.empty() || !lists.keep.empty()) {
            lists.discard.clear();
            lists.keep.clear();
            out.listsChanged = true;
        }
        return out;
    }
    const bool discard = position == 2;
    QueryExtensionList& own = discard ? lists.discard : lists.keep;
    QueryExtensionList& other = discard ? lists.keep : lists.discard;
    if (edited) {
        if (!edited->empty()) other.clear();
        own = *edited;
        out.listsChanged = true;
    }
    const int otherPosition = discard ? 3 : 2;
    out.position = !own.empty() ? position : !other.empty() ? otherPosition : 0;
    out.policy = QueryPolicyOfChoice(out.position);
    return out;
}

std::string CaptionTimeText(std::int32_t seconds) {
    std::tm t{};
    if (!SecondsToDate(seconds, t)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

} // namespace quarn
