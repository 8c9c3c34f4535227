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
#include "clickpath/LogLineSearch.h"
#include "dialogs/CDetailedList.h"
#include "dialogs/CSelectClickPath.h"
#include "ui/WebLookupCommands.h"

namespace quarn {

class CDaoListView;
class CDaoViewDoc;
class Ipv6RecordFile;
struct ListViewRow;
struct ReportListContent;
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

// What "Detail Regarding" shows of a report row: the list's column captions (line breaks in
// their stored form) and codes, the rows the report keeps under the row keyed by their third
// cell, each with its record's key; reports 12 and 13 end their rows with raw-line numbers.
DetailListContent RowDetailContent(const ReportListContent& list, const ListViewRow& row,
                                   std::int32_t currentReport);

// "Detail Regarding" with its raw log lines (reports 12 and 13) and the visitors behind a row.
int OpenDetailList(CDaoViewDoc& doc, DetailListContent content, QWidget* parent);

// The visitor list's spider commands on the document: the visitor's user agent from the logs
// behind the busy dialog (the files picked once stay for the list's life), "Adding a spider" and
// "Adding several spiders", whose additions reach the program-wide spider table.
class DocumentSpiderDialogs final : public VisitorSpiderDialogs {
  public:
    DocumentSpiderDialogs(CDaoViewDoc& doc, QWidget* parent);
    std::string FindUserAgent(const std::string& address) override;
    bool AddSpider(const std::string& address, const std::string& pattern,
                   const ProposedSpiderRange* range) override;
    bool AddBulkSpiders(const std::vector<ProposedSpiderRange>& ranges) override;

  private:
    CDaoViewDoc& doc_;
    QWidget* parent_;
    QtLogFilePicker picker_;
    UserAgentSearch agents_;
};

// A click on a row's "View Detail" opens its "Detail Regarding" (RowDetailContent).
void InstallDetailList(CDaoListView& list, CDaoViewDoc& doc);

// Installs the row handlers into the main window's report list.
void InstallClickPathWindows(QuarnStartup& app);

// The click-path windows are shown through this when set (tests look at them instead of
// running them modally); null restores the modal run.
void SetClickPathWindowHook(std::function<void(QDialog&)> hook);

inline constexpr const char* kAolVisitorsText = "One or several AOL visitors";

} // namespace quarn
