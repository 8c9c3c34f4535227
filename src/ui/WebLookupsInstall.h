// The report list's web look-ups: "Fetch Position on Search Engine" on a search-phrase row.
#pragma once

namespace quarn {

class CDaoListView;
class CDaoViewDoc;

// Installs the search-position action of list; it asks for the first selected row's phrase on
// the chosen engine site behind the busy dialog and says the answer.
void InstallWebLookups(CDaoListView& list, CDaoViewDoc& doc);

} // namespace quarn
