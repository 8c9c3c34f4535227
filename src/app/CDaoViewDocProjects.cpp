// The document's start-up, its projects (default and named, of the three types) and their
// paths, the reset of a project's results and the uninstall clean-up.
#include <fstream>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "app/ProjectFiles.h"
#include "app/RepInfoFile.h"
#include "config/ProjectDatabase.h"
#include "goals/GoalPersistence.h"
#include "platform/Ansi.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

std::vector<std::string> ReadInfoLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    ReadRepInfoLines(file, lines);
    return lines;
}

std::string At(const std::vector<std::string>& lines, size_t i) {
    return i < lines.size() ? lines[i] : std::string();
}

// The main page: line 6 after a cumulative scan wrote the two times, else line 4.
std::string MainPageOf(const std::vector<std::string>& lines) {
    return lines.size() >= 6 ? lines[5] : At(lines, 3);
}

class SilentUi final : public DocumentUi {};

} // namespace

DocumentUi& NoDocumentUi() {
    static SilentUi ui;
    return ui;
}

// ---- paths -------------------------------------------------------------------------------

void CDaoViewDoc::SetProjectPaths() {
    const std::filesystem::path& folder = GetProjectFolder();
    projectStorePath = folder / kGeneralStoreName;
    monthStoresFolder.clear();
    resultFolder = folder;
    switch (GetCumulativeMode()) {
    case 1:
        monthStoresFolder = folder / kMonthStoresFolderName;
        resultFolder = monthStoresFolder;
        runStorePath = folder / kMonthlyStoreName;
        cumulativeStorePath = runStorePath;
        resultStorePath = runStorePath;
        // The month that the month viewer chose is shown once, by this reopening.
        if (!monthStoreName.empty() && IsPlainComponent(monthStoreName)) {
            resultStorePath = monthStoresFolder / std::filesystem::path(Utf16ToUtf8(monthStoreName));
            cumulativeStorePath = resultStorePath;
        }
        monthStoreName.clear();
        break;
    case 2:
        runStorePath = folder / kYearlyRunStoreName;
        cumulativeStorePath = folder / kYearlyStoreName;
        resultStorePath = cumulativeStorePath;
        break;
    default:
        runStorePath = projectStorePath;
        cumulativeStorePath = projectStorePath;
        resultStorePath = projectStorePath;
        break;
    }
    RebuildProjectDatabasePath();
}

std::filesystem::path CDaoViewDoc::MonthStorePath(int year, int month0) const {
    const std::filesystem::path folder =
        monthStoresFolder.empty() ? GetProjectFolder() / kMonthStoresFolderName : monthStoresFolder;
    return folder / (std::to_string(year) + "-" + std::to_string(month0 + 1) + ".db");
}

const char* CDaoViewDoc::ProjectTypeText(int mode) {
    switch (mode) {
    case 1:
        return "Monthly Cumulative";
    case 2:
        return "Yearly Cumulative";
    default:
        return "No Cumulative";
    }
}

void CDaoViewDoc::UpdateCaption(const std::u16string& name, std::string_view typeText) {
    caption = u"V 1.64" + std::u16string(36, u' ') + u"    Project: " + name + u" (" +
              Utf8ToUtf16(std::string(typeText)) + u")";
    Ui().SetCaption(caption);
}

// ---- "RepInfo.inf" -------------------------------------------------------------------------

bool CDaoViewDoc::ReadProjectInfo() {
    std::error_code ec;
    const bool isDefault = GetProjectName() == u"default";
    if (!std::filesystem::exists(RepInfoPath(), ec)) {
        if (!isDefault) return false;
        std::filesystem::create_directories(GetProjectFolder(), ec);
        if (!WriteRepInfoLines(RepInfoPath(), {"0", "none", "", ""})) {
            ShowMessage("Cannot write " + RepInfoPath().string(), MsgIcon::Exclamation);
            return false;
        }
    }
    const std::vector<std::string> lines = ReadInfoLines(RepInfoPath());
    const long type = CAtol(At(lines, 0));
    SetCumulativeMode(type == 1 || type == 2 ? static_cast<int>(type) : 0);
    CurrentSite().SetSiteDomain(At(lines, 1));
    SetDefaultPageNames(MainPageOf(lines));
    return true;
}

bool CDaoViewDoc::CreateProject(const std::u16string& name, int cumulativeMode, std::string_view domain,
                                std::string_view description, std::string_view mainPage) {
    // The name becomes a folder: it must name one entry of "Projects".
    if (name == u"default" || !IsPlainComponent(name)) {
        ShowMessage("The project name is not valid: " + Utf16ToUtf8(name), MsgIcon::Exclamation);
        return false;
    }
    const std::filesystem::path folder = ProjectFolderFor(name);
    std::error_code ec;
    if (std::filesystem::exists(folder, ec)) {
        ShowMessage("A project of this name already exists", MsgIcon::Exclamation);
        return false;
    }
    std::filesystem::create_directories(folder, ec);
    const std::string type = std::to_string(cumulativeMode == 1 || cumulativeMode == 2 ? cumulativeMode : 0);
    if (ec || !WriteRepInfoLines(folder / "RepInfo.inf", {type, std::string(domain), std::string(description),
                                                          std::string(mainPage)})) {
        ShowMessage("Cannot create the project folder " + folder.string(), MsgIcon::Exclamation);
        return false;
    }
    return EnsureProjectDatabase(folder / std::string(kProjectDatabaseName));
}

// ---- opening ---------------------------------------------------------------------------------

bool CDaoViewDoc::OpenProject() {
    projectLoaded = false;
    if (GetProjectName() != u"default" && !IsPlainComponent(GetProjectName())) return false;
    SetProjectPaths();
    if (!LoadProjectDatabase()) return false;
    projectLoaded = true;
    run.goals = GoalState{};
    run.filters.reportFilters.clear();
    // The goal and filter loaders work on the document's database object.
    std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
    if (!owned) owned = std::make_unique<SettingsDatabase>();
    DatabaseSlot* slot = &owned;
    FilterProject fp{slot, projectDatabasePath, ResultOrProjectFolder(), &project.general, currentReportId,
                     {}};
    LoadFilters(fp, run.filters);
    LoadLocalFilter39(fp, run.filters);
    // Zone goals take their manager from the document's zone managers, which must exist by now.
    const DocumentGoalZones zones(*this);
    GoalProject gp{slot,
                   projectDatabasePath,
                   &project.reportDefinitions,
                   GetCumulativeMode() == 1,
                   &Config().searchEngines,
                   &zones};
    LoadActions(gp, run.goals);
    if (*slot) (*slot)->Close();
    SetDatabase(std::move(owned));
    return true;
}

bool CDaoViewDoc::OnNewDocument(bool uninstall) {
    std::error_code ec;
    std::filesystem::create_directories(GetDataFolder(), ec);
    if (uninstall) {
        UninstallCleanUp();
        return false;
    }
    run.geoIp.OpenCityAndOrg(GetDataFolder() / "db");
    run.countries.Open(GetDataFolder());
    countryManager = &run.countries;
    MakeProjectZoneManagers();
    if (!LoadGlobalConfig()) return false;
    LoadOrganisations();
    // The start-up project is the default one.
    SetProjectName(u"default");
    if (!ReadProjectInfo()) return false;
    SetProjectPaths();
    MakeProjectZoneManagers();
    UpgradeProjectDatabase();
    // A project database that cannot be read has been reported; the program still starts, so
    // that another project can be chosen.
    OpenProject();
    UpdateCaption(GetProjectName(), ProjectTypeText(GetCumulativeMode()));
    Ui().FillReportTree();
    // The global filters.
    std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
    if (!owned) owned = std::make_unique<SettingsDatabase>();
    FilterProject fp{&owned,           projectDatabasePath, ResultOrProjectFolder(),
                     &project.general, currentReportId,     {}};
    run.filters.globalFilters.clear();
    quarn::LoadGlobalFilters(fp, run.filters, run.filters.globalFilters);
    if (owned) owned->Close();
    SetDatabase(std::move(owned));
    run.errors404.SetFolder(GetProjectFolder());
    // First use: the character set of the reports.
    if (Settings().useCounter == 1) {
        bool arabic = false;
        if (Ui().AskDefaultCharset(arabic)) {
            SetArabicCharset(arabic);
            project.general.arabic = arabic;
            SetUnicodeCharset(1);
            SaveCookieSettings(true);
        }
        Ui().ShowReadme();
    }
    return true;
}

bool CDaoViewDoc::ReloadProject(int32_t mode) {
    if (mode == 0 && GetCumulativeMode() != 0) {
        if (Ui().ChooseDiscardedReports(project.reportDefinitions)) SaveReportOwnerDiscard();
    }
    if (Database()) Database()->Close();
    ReadProjectInfo();
    // The goals loaded with the project keep the zone managers they were built on: those of the
    // new project come first.
    MakeProjectZoneManagers();
    if (!OpenProject()) return false;
    std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
    if (!owned) owned = std::make_unique<SettingsDatabase>();
    FilterProject fp{&owned,           projectDatabasePath, ResultOrProjectFolder(),
                     &project.general, currentReportId,     {}};
    run.filters.globalFilters.clear();
    quarn::LoadGlobalFilters(fp, run.filters, run.filters.globalFilters);
    if (owned) owned->Close();
    SetDatabase(std::move(owned));
    run.errors404.SetFolder(GetProjectFolder());
    currentReportId = -1;
    Ui().FillReportTree();
    return true;
}

// ---- results ---------------------------------------------------------------------------------

void CDaoViewDoc::ResetProjectData() {
    const std::filesystem::path root = GetProjectFolder();
    if (root.empty()) return;
    for (const auto& store :
         {projectStorePath, runStorePath, cumulativeStorePath, resultStorePath, root / kGeneralStoreName,
          root / kMonthlyStoreName, root / kYearlyStoreName, root / kYearlyRunStoreName})
        RemoveStoreInside(root, store);
    RemoveInside(root, root / kMonthStoresFolderName);
    for (const std::string& name : ProjectResultFileNames()) {
        RemoveInside(root, root / name);
        if (!resultFolder.empty()) RemoveInside(root, resultFolder / name);
    }
    // The next cumulative run starts with no processed range: both times are written as 0.
    std::vector<std::string> lines = ReadInfoLines(RepInfoPath());
    if (GetCumulativeMode() != 0 && !lines.empty()) {
        const std::string mainPage = MainPageOf(lines);
        lines.resize(3);
        lines.insert(lines.end(), {"0", "0", mainPage});
        WriteRepInfoLines(RepInfoPath(), lines);
    }
    storedFirstTime = 0;
    storedLastTime = 0;
}

void CDaoViewDoc::UninstallCleanUp() {
    const std::filesystem::path data = GetDataFolder();
    RemoveInside(data, data / "Projects");
    const std::filesystem::path def = data / "default";
    for (const char* store : {kGeneralStoreName, kMonthlyStoreName, kYearlyStoreName, kYearlyRunStoreName})
        RemoveStoreInside(def, def / store);
    RemoveInside(def, def / kMonthStoresFolderName);
    for (const std::string& name : ProjectResultFileNames())
        RemoveInside(def, def / name);
    for (const char* name : {"cookies.db", "histoLogs", "aliases"})
        RemoveInside(def, def / name);
    RemoveInside(data, data / "zip");
    RemoveInside(data, data / "logs");
}

// ---- character sets, zones -------------------------------------------------------------------

void CDaoViewDoc::MakeProjectZoneManagers() {
    run.customZones = std::make_unique<CustomZoneManager>();
    run.customZones->Open(GetProjectFolder() / kCustomZoneFileName);
    customZoneManager = run.customZones.get();
    run.predefZones = std::make_unique<PredefZoneManager>(run.geoIp);
    predefZoneManager = run.predefZones.get();
    run.zoneNames.reset();
}

std::uint16_t DocumentGoalZones::GetZoneNameKind(std::string_view name) const {
    return static_cast<std::uint16_t>(doc_.GetZoneNameKind(name));
}

const ZoneManager* DocumentGoalZones::ZoneManagerOfKind(std::uint16_t kind) const {
    switch (kind) {
    case kZoneKindCountry:
    case kZoneKindCountryGroup:
        return doc_.countryManager;
    case kZoneKindPredefinedZone:
        return doc_.predefZoneManager;
    default:
        return doc_.customZoneManager;
    }
}

const CountryGroupMap* DocumentGoalZones::CountryGroups() const { return &doc_.Config().countryGroups; }

void CDaoViewDoc::SetUnicodeCharset(uint8_t on) {
    project.general.unicode = on != 0;
    CurrentSite().unicodeCharset = on != 0;
}

void CDaoViewDoc::SetArabicCharset(bool on) { CurrentSite().arabicCharset = on; }

const std::set<std::string>& CDaoViewDoc::GetZoneNames() {
    if (!run.zoneNames) {
        std::set<std::string> names;
        for (const auto& [name, code] : run.countries.Names())
            names.insert(name);
        if (run.customZones)
            for (const auto& [name, code] : run.customZones->Names())
                names.insert(name);
        run.zoneNames = std::move(names);
    }
    return *run.zoneNames;
}

// ---- the default project's site domain -----------------------------------------------------

void CDaoViewDoc::AskSiteDomainName() {
    if (GetProjectName() != u"default") return;
    const std::vector<std::string> lines = ReadInfoLines(RepInfoPath());
    if (At(lines, 1) != "none") return;
    std::string domain, mainPage;
    if (!Ui().AskSiteDomain(domain, mainPage) || domain.empty()) return;
    SetDefaultPageNames(mainPage);
    if (!WriteRepInfoLines(RepInfoPath(), {"0", domain, "", GetMainPage()})) {
        ShowMessage("Cannot write " + RepInfoPath().string(), MsgIcon::Exclamation);
        return;
    }
    CurrentSite().SetSiteDomain(domain);
    ShowMessage("You can now scan your log file(s)", MsgIcon::Information);
}

} // namespace quarn
