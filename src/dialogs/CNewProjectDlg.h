// "New Project": a named project with its type, site, description and main page, the settings
// of another project copied into it and, on request, its virtual hosts; it becomes current.
#pragma once

#include "ui/CResizingDialog.h"
#include <functional>
#include <memory>

#include "config/ProjectDatabase.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace quarn {

class CDaoViewDoc;
class CDefineVHosts;

class CNewProjectDlg : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CNewProjectDlg(CDaoViewDoc& doc, QWidget* parent = nullptr);
    ~CNewProjectDlg() override;

    void OnSubDomainsChanged(int position);
    // OK: creates the project; on a refusal the dialog stays open.
    void CreateProject();

    // Runs a virtual-hosts dialog (tests replace the modal run).
    std::function<void(CDefineVHosts&)> runVirtualHosts;

    QRadioButton* notCumulative() const { return types_[0]; }
    QRadioButton* monthly() const { return types_[1]; }
    QRadioButton* yearly() const { return types_[2]; }
    QLineEdit* name() const { return name_; }
    QLineEdit* description() const { return description_; }
    QLineEdit* site() const { return site_; }
    QLineEdit* mainPage() const { return mainPage_; }
    QComboBox* source() const { return source_; }
    QComboBox* subDomains() const { return subDomains_; }

  private:
    std::filesystem::path SourceDatabase() const;
    void RunHosts(CDefineVHosts& dialog);

    CDaoViewDoc& doc_;
    VirtualHostMap hosts_;
    bool hostsDecided_ = false;
    std::unique_ptr<CDefineVHosts> hostsDialog_;
    QRadioButton* types_[3];
    QButtonGroup* typeGroup_;
    QLineEdit* name_;
    QLineEdit* description_;
    QLineEdit* site_;
    QLineEdit* mainPage_;
    QComboBox* source_;
    QComboBox* subDomains_;
};

} // namespace quarn
