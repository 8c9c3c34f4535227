// How the program hands the click-path windows to the report list: the visitor list of a row
// ("Fetch the click path") and the one-visitor window of report 36's sessions.
#pragma once

#include <QWidget>

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "clickpath/AverageClickTrail.h"
#include "clickpath/ClickPathContext.h"
#include "dialogs/CDetailedList.h"
#include "dialogs/CSelectClickPath.h"

namespace quarn {

class CDaoListView;
class CDaoViewDoc;
class Ipv6RecordFile;
class QuarnStartup;
struct RowActionRequest;

// The click-path windows' view of the open project; ipv6 is the file the context points to.
ClickPathContext ClickPathContextOf(CDaoViewDoc& doc, const Ipv6RecordFile* ipv6);

// "Fetch the click path" of the list's request: several sessions open the visitor list, one
// its click path, a single AOL group the message that says so. The lines are read on a worker
// behind the progress dialog; Cancel opens nothing. 0 when nothing was selected or the store
// cannot be opened.
int FetchClickPath(CDaoViewDoc& doc, CDaoListView& list, const RowActionRequest& request, QWidget* parent);

// F8 of a visitor list: the average click trail of its visits built on a worker behind the
// progress dialog, then shown. 0 when nothing was built (store, tables) or Cancel was pressed.
int ShowAverageClickTrail(const std::filesystem::path& store, const std::vector<std::int32_t>& visits,
                          const EntryNodeRules& rules, QWidget* parent);

// The one-visitor window of a visit; false when it loaded nothing (nbPages: its NB_PAGES then).
bool ShowVisitWindow(const ClickPathContext& context, std::int32_t visit, const std::filesystem::path& store,
                     std::uint16_t& nbPages, QWidget* parent);

// The visitor list of lines already built, with its one-visitor window, raw-line search and F8
// (source.rowKey is the row key the average trail starts from). 1 once it was shown.
int ShowVisitorList(CDaoViewDoc& doc, const ClickPathContext& context, CSelectClickPath::Source source,
                    const std::filesystem::path& store, QWidget* parent);

// "Detail Regarding" with its raw log lines (reports 12 and 13) and the visitors behind a row.
int OpenDetailList(CDaoViewDoc& doc, DetailListContent content, QWidget* parent);

// Installs the row handlers into the main window's report list.
void InstallClickPathWindows(QuarnStartup& app);

// The click-path windows are shown through this when set (tests look at them instead of
// running them modally); null restores the modal run.
void SetClickPathWindowHook(std::function<void(QDialog&)> hook);

inline constexpr const char* kAolVisitorsText = "One or several AOL visitors";

} // namespace quarn
