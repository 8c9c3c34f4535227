// "Defining Virtual Hosts": edits a private copy of a table of virtual hosts (host name of a
// sub-domain -> its path under the main domain) and hands it back on "Save" when it changed.
#pragma once

#include "ui/CResizingDialog.h"
#include <string>

#include "config/ProjectDatabase.h"

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace quarn {

class CDaoViewDoc;

class CDefineVHosts : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CDefineVHosts(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // Before the dialog runs: the domain every virtual host must contain (default: the site
    // domain), the table "Save" replaces (default: the document's) and whether "Save" writes
    // the document's table into the project database (default: yes).
    void SetMainDomain(std::string domain) { mainDomain_ = std::move(domain); }
    void SetTarget(VirtualHostMap* target) { target_ = target; }
    void SetSaveToProject(bool on) { saveToProject_ = on; }
    // After it: "Save" found the list changed.
    bool Changed() const { return changed_; }

    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSave();

    QLineEdit* domainEdit() const { return domain_; }
    QLineEdit* pathEdit() const { return path_; }
    QTableView* list() const { return list_; }
    const VirtualHostMap& working() const { return working_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Fill();
    // The virtual domain of the current row, empty (with the message) when none is selected.
    bool SelectedDomain(std::string& domain) const;

    CDaoViewDoc& doc_;
    VirtualHostMap working_;
    VirtualHostMap* target_ = nullptr;
    std::string mainDomain_;
    bool changed_ = false;
    bool saveToProject_ = true;
    bool initialised_ = false;
    QTableView* list_;
    QStandardItemModel* model_;
    QLineEdit* domain_;
    QLineEdit* path_;
};

} // namespace quarn
