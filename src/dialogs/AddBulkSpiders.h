// "Adding several spiders": the visitor list's proposed spiders as editable rows (name, first
// and last address), merged with the existing definitions and saved on "Add".
#pragma once

#include <list>
#include <vector>

#include "clickpath/ProposedSpiderRange.h"
#include "config/SpiderCollections.h"
#include "ui/CResizingDialog.h"

namespace quarn {

class CDaoViewDoc;
class gxListCtrl;

// Writes the spider changes to the program-wide table; false, saying why, when it cannot.
bool SaveSpiderChanges(CDaoViewDoc& doc, const std::list<SpiderDefinition>& added,
                       const std::list<SpiderDefinition>& removed);

class AddBulkSpiders : public CResizingDialog {
  public:
    AddBulkSpiders(const std::vector<ProposedSpiderRange>& rows, CDaoViewDoc& doc, QWidget* parent = nullptr);

    bool Cancelled() const { return cancelled_; }
    // Merges and saves; closes only when the save succeeded.
    void OnAdd();
    void reject() override;

    gxListCtrl* list() const { return list_; }

  private:
    CDaoViewDoc& doc_;
    gxListCtrl* list_;
    bool cancelled_ = false;
};

} // namespace quarn
