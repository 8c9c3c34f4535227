#include "dialogs/CNewProjectDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/ProjectSetup.h"
#include "config/ProjectSettingTables.h"
#include "config/ProjectSettings.h"
#include "dialogs/CDefineVHosts.h"
#include "dialogs/DialogText.h"
#include "store/FolderListing.h"

namespace quarn {

CNewProjectDlg::CNewProjectDlg(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("New Project"));
    auto* typeBox = new QGroupBox(QStringLiteral("Project Type"), this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeGroup_ = new QButtonGroup(this);
    const char* typeNames[] = {"No Cumulative", "Monthly Cumulative", "Yearly Cumulative"};
    for (int i = 0; i < 3; ++i) {
        types_[i] = new QRadioButton(QString::fromUtf8(typeNames[i]), typeBox);
        typeGroup_->addButton(types_[i], i);
        typeLayout->addWidget(types_[i]);
    }
    types_[0]->setChecked(true);

    name_ = new QLineEdit(this);
    name_->setMaxLength(160);
    description_ = new QLineEdit(this);
    site_ = new QLineEdit(this);
    site_->setMaxLength(160);
    mainPage_ = new QLineEdit(this);
    mainPage_->setText(AnsiToQt(doc.GetMainPage()));
    source_ = new QComboBox(this);
    source_->addItem(QStringLiteral("Default"));
    std::vector<std::string> names;
    ListSubfolders((doc.GetDataFolder() / "Projects").u16string(), names);
    for (const std::string& n : names)
        source_->addItem(AnsiToQt(n));
    subDomains_ = new QComboBox(this);
    subDomains_->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    subDomains_->setCurrentIndex(doc.project.general.subDomain ? 1 : 0);
    connect(subDomains_, qOverload<int>(&QComboBox::activated), this, &CNewProjectDlg::OnSubDomainsChanged);

    for (QLineEdit* edit : {name_, description_, site_, mainPage_})
        edit->setMinimumWidth(280);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Project Name"), name_);
    form->addRow(QStringLiteral("Project Description"), description_);
    form->addRow(QStringLiteral("Name of your website (like example.com):"), site_);
    form->addRow(QStringLiteral("Main page (like index.html):"), mainPage_);
    form->addRow(QStringLiteral("Copy project configuration from:"), source_);
    form->addRow(QStringLiteral("Are you using sub domains?"), subDomains_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewProjectDlg::CreateProject);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Press F1 for help"), this));
    layout->addWidget(buttons);
}

CNewProjectDlg::~CNewProjectDlg() = default;

std::filesystem::path CNewProjectDlg::SourceDatabase() const {
    const std::u16string source = source_->currentText().toStdU16String();
    if (source_->currentIndex() <= 0)
        return doc_.GetDataFolder() / "default" / std::string(kProjectDatabaseName);
    return doc_.ProjectFolderFor(source) / std::string(kProjectDatabaseName);
}

void CNewProjectDlg::RunHosts(CDefineVHosts& dialog) {
    if (runVirtualHosts)
        runVirtualHosts(dialog);
    else
        dialog.exec();
}

void CNewProjectDlg::OnSubDomainsChanged(int position) {
    if (position != 1 || hostsDialog_) return;
    hosts_.clear();
    LoadVirtualHostsFrom(SourceDatabase(), hosts_);
    hostsDialog_ = std::make_unique<CDefineVHosts>(doc_);
    // The site as it will be stored: the typed text with its "http://" or "www." would match no
    // virtual host.
    std::string site, message;
    if (!CleanSiteName(QtToAnsi(site_->text()), site, message)) site = QtToAnsi(site_->text());
    hostsDialog_->SetMainDomain(site);
    hostsDialog_->SetTarget(&hosts_);
    hostsDialog_->SetSaveToProject(false);
    RunHosts(*hostsDialog_);
    hostsDecided_ = hostsDialog_->Changed() || hosts_.empty();
}

void CNewProjectDlg::CreateProject() {
    NewProjectRequest request;
    request.typedName = name_->text().toStdU16String();
    request.type = typeGroup_->checkedId() < 0 ? 0 : typeGroup_->checkedId();
    request.typedSite = QtToAnsi(site_->text());
    request.description = QtToAnsi(description_->text());
    request.mainPage = QtToAnsi(mainPage_->text());
    // The source is the entry's own name, never its position in another listing.
    request.sourceProject =
        source_->currentIndex() <= 0 ? std::u16string() : source_->currentText().toStdU16String();
    request.subDomains = subDomains_->currentIndex() == 1;
    if (hostsDecided_) request.decidedHosts = &hosts_;
    std::string site, message;
    CleanSiteName(request.typedSite, site, message);
    request.editHosts = [this, site](VirtualHostMap& hosts) {
        CDefineVHosts dialog(doc_, this);
        dialog.SetMainDomain(site);
        dialog.SetTarget(&hosts);
        dialog.SetSaveToProject(false);
        RunHosts(dialog);
    };
    if (!CreateProjectFrom(doc_, request)) {
        if (message.empty()) name_->selectAll();
        return;
    }
    accept();
    doc_.ReloadProject(0);
}

} // namespace quarn
