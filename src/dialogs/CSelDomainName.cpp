#include "dialogs/CSelDomainName.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/ProjectSetup.h"
#include "dialogs/CDefineVHosts.h"
#include "dialogs/CSelectQueryExtDlg.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

QLabel* Note(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CSelDomainName::CSelDomainName(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    queryEditor_ = [&doc](int mode, QueryExtensionList& list) {
        return EditQueryListModally(doc, mode, list);
    };
    setWindowTitle(QString());
    domainEdit_ = new QLineEdit(this);
    domainEdit_->setMaxLength(500);
    mainPageEdit_ = new QLineEdit(this);
    mainPageEdit_->setMaxLength(500);
    queryPolicy_ = new QComboBox(this);
    queryPolicy_->addItems({QStringLiteral("Discard queries"), QStringLiteral("Do not discard queries"),
                            QStringLiteral("Discard selectivelly queries"),
                            QStringLiteral("Keep selectivelly queries")});
    queryPolicy_->setCurrentIndex(
        QueryChoiceOfPolicy(doc.project.general.discardQueries, doc.project.queryLists));
    // Not editable: a typed offset matching no entry would leave no valid choice.
    timeZone_ = new QComboBox(this);
    for (int h = -23; h <= 23; ++h)
        timeZone_->addItem(h == 0 ? QStringLiteral("0") : QString::number(h) + QStringLiteral("h"));
    const int zone = doc.Settings().timeZone;
    timeZone_->setCurrentIndex(zone >= -23 && zone <= 23 ? zone + 23 : 23);
    subDomains_ = new QComboBox(this);
    subDomains_->addItems({QStringLiteral("No"), QStringLiteral("Yes")});

    auto* form = new QFormLayout;
    form->addRow(
        Note("Type the domain of your web site without the \"www.\" or \"http\" prefix (example.com). "
             "The name is used in the default project to parse the logs.",
             this));
    form->addRow(QStringLiteral("Domain:"), domainEdit_);
    form->addRow(
        Note("The main page may stay empty when it is \"index.html\", \"index.htm\", \"default.asp\" or "
             "\"default.aspx\".",
             this));
    form->addRow(QStringLiteral("Main page:"), mainPageEdit_);
    form->addRow(Note(
        "Query strings turn the variants of a page into separate pages unless they are discarded.", this));
    form->addRow(QStringLiteral("Queries:"), queryPolicy_);
    form->addRow(
        Note("Time zone offset. If it's 15h pm where you reside when it's 13h pm on the hosting server, "
             "choose +2. The time in your log will be adjusted.",
             this));
    form->addRow(QStringLiteral("Time zone:"), timeZone_);
    form->addRow(
        Note("Answer yes when your site uses sub-domains, so that they do not count as external referrers.",
             this));
    form->addRow(QStringLiteral("Sub-domains:"), subDomains_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelDomainName::OnOK);
    connect(queryPolicy_, qOverload<int>(&QComboBox::activated), this, &CSelDomainName::OnQueryPolicyChanged);
    connect(subDomains_, qOverload<int>(&QComboBox::activated), this, &CSelDomainName::OnSubDomainsChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);
}

CSelDomainName::~CSelDomainName() = default;

void CSelDomainName::OnOK() {
    std::string cleaned, message;
    if (!CleanSiteName(QtToAnsi(domainEdit_->text()), cleaned, message)) {
        ShowMessage(message, MsgIcon::Exclamation);
        return;
    }
    domain_ = cleaned;
    mainPage_ = QtToAnsi(mainPageEdit_->text());
    doc_.SaveTimeZone(timeZone_->currentIndex() - 23);
    accept();
}

void CSelDomainName::OnQueryPolicyChanged(int position) {
    QueryLists& lists = doc_.project.queryLists;
    QueryExtensionList edited;
    bool changed = false;
    if ((position == 2 || position == 3) && queryEditor_) {
        edited = position == 2 ? lists.discard : lists.keep;
        changed = queryEditor_(position == 2 ? 0 : 1, edited);
    }
    const QueryChoiceOutcome out = ApplyQueryChoice(position, lists, changed ? &edited : nullptr);
    if (out.listsChanged) doc_.SaveQueryExt();
    if (out.policy >= 0) doc_.SaveDiscardQueries(out.policy);
}

void CSelDomainName::OnSubDomainsChanged(int position) {
    if (position != 1) {
        doc_.SaveSubDomain(false);
        return;
    }
    hosts_ = std::make_unique<CDefineVHosts>(doc_);
    std::string cleaned, message;
    if (!CleanSiteName(QtToAnsi(domainEdit_->text()), cleaned, message)) {
        ShowMessage(message, MsgIcon::Exclamation);
        return;
    }
    hosts_->SetMainDomain(cleaned);
    if (runVirtualHosts)
        runVirtualHosts(*hosts_);
    else
        hosts_->exec();
    doc_.SaveSubDomain(true);
}

void CSelDomainName::reject() {
    if (QtToAnsi(domainEdit_->text()).find_first_not_of(' ') == std::string::npos) {
        ShowMessage("You must enter a Website name", MsgIcon::Exclamation);
        return;
    }
    QDialog::reject();
}

} // namespace quarn
