// "Queries to discard/keep": edits a copy of the discard list (kind 0) or of the keep list
// (kind 1) of the query policy; the caller takes the copy when Modified() is set, whatever
// closed the dialog.
#pragma once

#include <string>

#include "config/ProjectSettingTables.h"
#include "ui/CResizingDialog.h"

class QLineEdit;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class CSelectQueryExtDlg : public CResizingDialog {
  public:
    CSelectQueryExtDlg(CDaoViewDoc& doc, int kind, QWidget* parent = nullptr);

    bool Modified() const { return modified_; }
    QueryExtensionList GetDiscardList() const { return Rekeyed(lists_.discard); }
    QueryExtensionList GetKeepList() const { return Rekeyed(lists_.keep); }

    void OnAdd();
    void OnDelete();

    QLineEdit* pageEdit() const { return page_; }
    QLineEdit* namesEdit() const { return names_; }
    QTableWidget* list() const { return list_; }

  private:
    static QueryExtensionList Rekeyed(const QueryExtensionList& list);
    QueryExtensionList& Edited() { return kind_ == 0 ? lists_.discard : lists_.keep; }
    void RefillList();

    int kind_;
    bool modified_ = false;
    QueryLists lists_;
    QTableWidget* list_;
    QLineEdit* page_;
    QLineEdit* names_;
};

// The editor CSelDomainName and the settings page hand a list to: true when the user changed
// it (list then holds the new one).
bool EditQueryListModally(CDaoViewDoc& doc, int kind, QueryExtensionList& list);

} // namespace quarn
