// The report list's web look-ups: "Fetch Position on Search Engine" on a search-phrase row and
// "Fetch the DNS" on the visitor-session reports.
#pragma once

#include <chrono>

#include "clickpath/RowDnsCommand.h"

namespace quarn {

class CDaoListView;
class CDaoViewDoc;
class RowDnsController;

// Installs the search-position action of list; it asks for the first selected row's phrase on
// the chosen engine site behind the busy dialog and says the answer. Installs "Fetch the DNS"
// too (InstallRowDns with the system's resolver).
void InstallWebLookups(CDaoListView& list, CDaoViewDoc& doc);

// "Fetch the DNS": the selected rows' addresses are resolved off the GUI thread while the list
// stays live; the names are stored in the report's result table and, when the list still shows
// that report, put into its rows. The controller belongs to the list.
RowDnsController& InstallRowDns(CDaoListView& list, CDaoViewDoc& doc,
                                std::chrono::milliseconds timeout = kDefaultDnsTimeout,
                                NameResolver resolver = ResolveHostName);

} // namespace quarn
