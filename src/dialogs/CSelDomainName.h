// The web site of the default project: its domain and main page (read by the caller after OK),
// the query policy, the time-zone offset and the sub-domain switch (saved as they are chosen).
#pragma once

#include "ui/CResizingDialog.h"
#include <functional>
#include <memory>
#include <string>

#include "util/UrlFunctions.h"

class QComboBox;
class QLineEdit;

namespace quarn {

class CDaoViewDoc;
class CDefineVHosts;

class CSelDomainName : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CSelDomainName(CDaoViewDoc& doc, QWidget* parent = nullptr);
    ~CSelDomainName() override;

    // The cleaned domain and the main page as typed, after OK (empty before).
    const std::string& GetDomainName() const { return domain_; }
    const std::string& GetMainPage() const { return mainPage_; }

    // The selective query lists' editor (mode 0 discard, 1 keep): true when the user changed
    // the list it was given. By default "Queries to discard/keep" runs modally.
    using QueryListEditor = std::function<bool(int mode, QueryExtensionList& list)>;
    void SetQueryListEditor(QueryListEditor editor) { queryEditor_ = std::move(editor); }
    // Runs the virtual-hosts dialog of a "Yes" (tests replace the modal run).
    std::function<void(CDefineVHosts&)> runVirtualHosts;

    void OnOK();
    void OnQueryPolicyChanged(int position);
    void OnSubDomainsChanged(int position);

    QLineEdit* domainEdit() const { return domainEdit_; }
    QLineEdit* mainPageEdit() const { return mainPageEdit_; }
    QComboBox* queryPolicy() const { return queryPolicy_; }
    QComboBox* timeZone() const { return timeZone_; }
    QComboBox* subDomains() const { return subDomains_; }

  public slots:
    // The close box: refused while no domain was typed, else a cancel.
    void reject() override;

  private:
    CDaoViewDoc& doc_;
    std::string domain_;
    std::string mainPage_;
    QueryListEditor queryEditor_;
    std::unique_ptr<CDefineVHosts> hosts_;
    QLineEdit* domainEdit_;
    QLineEdit* mainPageEdit_;
    QComboBox* queryPolicy_;
    QComboBox* timeZone_;
    QComboBox* subDomains_;
};

} // namespace quarn
