#include "dialogs/CGlobalConfigDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/CGlobalConfigChild1.h"
#include "dialogs/CGlobalConfigChild2.h"
#include "dialogs/CGlobalConfigChild3.h"
#include "dialogs/CGlobalConfigChild4.h"
#include "platform/Messages.h"
#include "ui/QuarnApplication.h"

namespace quarn {

CGLobalConfigTabCtrl::CGLobalConfigTabCtrl(CDaoViewDoc& doc, QWidget* parent)
    : QTabWidget(parent), setup_(new CGlobalConfigChild1(doc, this)),
      engines_(new CGlobalConfigChild2(doc, this)), spiders_(new CGlobalConfigChild3(doc, false, this)),
      sources_(new CGlobalConfigChild4(doc, this)) {
    addTab(setup_, QStringLiteral("Setup Variables"));
    addTab(engines_, QStringLiteral("Search Engines"));
    addTab(spiders_, QStringLiteral("Spiders"));
    addTab(sources_, QStringLiteral("Define other PPC sources"));
    setCurrentIndex(0);
}

CGlobalConfigDlg::CGlobalConfigDlg(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Defining Configuration"));
    tabs_ = new CGLobalConfigTabCtrl(doc, this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("F1 = Help"), this));
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(bottom);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGlobalConfigDlg::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(960, 640);
}

void CGlobalConfigDlg::OnSave() {
    CGlobalConfigChild1& setup = *tabs_->SetupPage();
    std::string message;
    if (!setup.ValidatePage(message)) {
        ShowMessage(message);
        return;
    }
    GlobalConfigValues v;
    v.clickPath = setup.ClickPath();
    v.wordSetMinimum = setup.WordSetMinimum();
    v.cookieName = setup.CookieName();
    v.sessionCookieName = setup.SessionCookieName();
    v.queryPolicy = setup.QueryMode();
    v.timeZone = setup.TimeZone();
    v.trackingFile = setup.TrackingFile();
    v.subDomain = setup.SubDomain();
    v.unicode = setup.Unicode();
    v.timeOutSeconds = *setup.GetSessionTimeoutSeconds();
    if (setup.AolRangesChanged()) v.aolRanges = setup.AolRanges();
    if (setup.FileTypesChanged()) v.fileTypes = setup.FileTypes();
    if (tabs_->EnginesPage()->EnginesChanged()) v.engines = tabs_->EnginesPage()->Rows();
    v.newSpiders = tabs_->SpidersPage()->GetNewSpiders();
    v.removedSpiders = tabs_->SpidersPage()->RemovedSpiders();
    v.ppcSources = tabs_->SourcesPage()->GetSourceRows();
    if (SaveGlobalConfig(doc_, v)) accept();
}

void InstallGlobalConfigCommand(QuarnStartup& startup) {
    CDaoViewDoc* doc = startup.document();
    if (!doc) return;
    startup.OfferCommand(ViewCommand::GlobalParameters, [doc, &startup](std::int32_t) {
        CGlobalConfigDlg dlg(*doc, startup.mainWindow());
        dlg.exec();
    });
}

} // namespace quarn
