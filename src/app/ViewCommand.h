// The view commands of the main window (menus, tool bar, shortcuts) and the one dispatcher that
// turns each into its document operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quarn {

// The value of each command is its number among the private view messages (WM_USER + n).
enum class ViewCommand : int {
    ParseLog = 1,
    ExportHtml = 6,
    NewProject = 7,
    Cut = 8,           // carries no operation
    ReloadProject = 9, // the tree only; the argument is the reload mode
    SelectProject = 10,
    CurrentReportConfig = 11,
    GlobalActions = 12, // the argument is the actions dialog's preset (0: none)
    GlobalFilters = 13,
    GlobalParameters = 14,
    ImportCountries = 16,
    PageAliases = 17,
    QuickDateFilter = 18,
    CustomUsers = 20,
    ImportAuthUsers = 21,
    ImportZones = 22,
    ImportAnonymousProxies = 23,
    RegroupCountries = 24,
    ImportKeywordPrices = 25,
};

// Every command, in message order.
inline constexpr ViewCommand kViewCommands[] = {
    ViewCommand::ParseLog,
    ViewCommand::ExportHtml,
    ViewCommand::NewProject,
    ViewCommand::Cut,
    ViewCommand::ReloadProject,
    ViewCommand::SelectProject,
    ViewCommand::CurrentReportConfig,
    ViewCommand::GlobalActions,
    ViewCommand::GlobalFilters,
    ViewCommand::GlobalParameters,
    ViewCommand::ImportCountries,
    ViewCommand::PageAliases,
    ViewCommand::QuickDateFilter,
    ViewCommand::CustomUsers,
    ViewCommand::ImportAuthUsers,
    ViewCommand::ImportZones,
    ViewCommand::ImportAnonymousProxies,
    ViewCommand::RegroupCountries,
    ViewCommand::ImportKeywordPrices,
};

// The document operation a command calls, by the document's name for it.
std::string_view ViewCommandOperation(ViewCommand command);

// A command that a window or dialog of a later layer carries out; the argument is the
// command's (reload mode, actions preset). Empty: not offered.
using ViewCommandHandler = std::function<void(std::int32_t argument)>;

// The document operations the view commands call. The application's implementation sits on
// the document; tests record the calls.
class DocumentCommands {
  public:
    virtual ~DocumentCommands() = default;
    // Parse Log: the analysis pass and the further passes while files remain.
    virtual void RunLogAnalysis() = 0;
    virtual void ReloadProject(std::int32_t mode) = 0;
    // Every other operation: the command's own (ViewCommandOperation names it).
    virtual void RunOperation(ViewCommand command, std::int32_t argument) = 0;
    // Whether the command can run now; a command not offered stays disabled.
    virtual bool Offers(ViewCommand command) const = 0;
};

// Calls the command's document operation (nothing for Cut, nor for a command not offered).
// Returns whether an operation ran.
bool DispatchViewCommand(DocumentCommands& target, ViewCommand command, std::int32_t argument = 0);

} // namespace quarn
