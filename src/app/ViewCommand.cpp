#include "app/ViewCommand.h"

namespace quarn {

std::string_view ViewCommandOperation(ViewCommand command) {
    switch (command) {
    case ViewCommand::ParseLog:
        return "RunLogAnalysis";
    case ViewCommand::ExportHtml:
        return "OnExportHtml";
    case ViewCommand::NewProject:
        return "ShowNewProjectDlg";
    case ViewCommand::Cut:
        return "";
    case ViewCommand::ReloadProject:
        return "ReloadProject";
    case ViewCommand::SelectProject:
        return "ShowSelectProjectDlg";
    case ViewCommand::CurrentReportConfig:
        return "OnCurrentReportConfig";
    case ViewCommand::GlobalActions:
        return "OnGlobalActions";
    case ViewCommand::GlobalFilters:
        return "OnGlobalFilters";
    case ViewCommand::GlobalParameters:
        return "ShowGlobalConfigDlg";
    case ViewCommand::ImportCountries:
        return "ImportCountriesCsv";
    case ViewCommand::PageAliases:
        return "OnPageAliasesDlg";
    case ViewCommand::QuickDateFilter:
        return "OnQuickDateFilter";
    case ViewCommand::CustomUsers:
        return "ShowCustomUsersDlg";
    case ViewCommand::ImportAuthUsers:
        return "ShowImportAuthUsersDlg";
    case ViewCommand::ImportZones:
        return "ShowImportNewZonesDlg";
    case ViewCommand::ImportAnonymousProxies:
        return "ImportAnonymousProxies";
    case ViewCommand::RegroupCountries:
        return "ShowRegroupCountriesDlg";
    case ViewCommand::ImportKeywordPrices:
        return "ShowImportKeywordsDlg";
    }
    return "";
}

bool DispatchViewCommand(DocumentCommands& target, ViewCommand command, std::int32_t argument) {
    if (command == ViewCommand::Cut || !target.Offers(command)) return false;
    switch (command) {
    case ViewCommand::ParseLog:
        target.RunLogAnalysis();
        break;
    case ViewCommand::ReloadProject:
        target.ReloadProject(argument);
        break;
    default:
        target.RunOperation(command, argument);
        break;
    }
    return true;
}

} // namespace quarn
