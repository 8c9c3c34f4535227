#include "dialogs/ProjectDialogsInstall.h"

#include <QCoreApplication>
#include <QDate>
#include <QMainWindow>

#include "app/CDaoViewDoc.h"
#include "config/TipOfDay.h"
#include "dialogs/CChoseMonth.h"
#include "dialogs/CDateFilterDlg.h"
#include "dialogs/CDiscardReportsDlg.h"
#include "dialogs/CDlgCumulDateConflict.h"
#include "dialogs/CImportAuthUsers.h"
#include "dialogs/CNewProjectDlg.h"
#include "dialogs/CPagesAliasDlg.h"
#include "dialogs/CSelDomainName.h"
#include "dialogs/CSelectProjectDlg.h"
#include "dialogs/DialogText.h"
#include "dialogs/FirstUseDialogs.h"
#include "platform/Messages.h"
#include "store/PageAliases.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "ui/ReportRowActions.h"

namespace quarn {

DocumentDialogs ProjectDocumentDialogs() {
    DocumentDialogs d;
    d.askSiteDomain = [](CDaoViewDoc& doc, QWidget* parent, std::string& domain, std::string& mainPage) {
        CSelDomainName dialog(doc, parent);
        if (dialog.exec() != QDialog::Accepted) return false;
        domain = dialog.GetDomainName();
        mainPage = dialog.GetMainPage();
        return true;
    };
    d.askDefaultCharset = [](QWidget* parent, bool& arabic) {
        CDefaultCharSetDlg dialog(parent);
        dialog.exec();
        if (!dialog.UnicodeChosen()) return false;
        arabic = Messages().Show("Quarn can use the ISO-1256 standard to produce HTML reports and display correctly "
                                 "arabic characters, however this can prevent the proper display of some spanish, "
                                 "german, portuguese or scandinavian special characters if you export your reports "
                                 "in the HTML format and your browser is defined for western characters. Do you wish "
                                 "to use the arabic character set?",
                                 "", MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes;
        return true;
    };
    d.showReadme = [](QWidget* parent) {
        CReadmeDlg dialog(QCoreApplication::applicationDirPath(), parent);
        dialog.exec();
    };
    d.showTipOfDay = [](CDaoViewDoc& doc, QWidget* parent) {
        const TipOfDayChoice tip = ChooseTipOfDay(doc.GetDataFolder(), QDate::currentDate().day());
        if (!tip.show) return;
        CTipOfDayDlg dialog(AnsiToQt(tip.text), parent);
        dialog.exec();
    };
    d.chooseDiscardedReports = [](QWidget* parent, ReportDefinitionMap& reports) {
        CDiscardReportsDlg dialog(reports, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    d.askCumulDateConflict = [](QWidget* parent, const std::string& lastProcessed) {
        CDlgCumulDateConflict dialog(lastProcessed, parent);
        dialog.exec();
        return dialog.Choice();
    };
    return d;
}

void RunQuickDateFilter(CDaoViewDoc& doc, QWidget* parent) {
    ShowMessage("The quick filter on dates and times is not available for the selected report: the date filter of "
                "the next scan opens instead",
                MsgIcon::Information);
    CDateFilterDlg dialog(doc, QDate::currentDate(), parent);
    dialog.exec();
}

void OfferProjectDialogs(QuarnStartup& app) {
    QWidget* parent = app.mainWindow();
    CDaoViewDoc& doc = *app.document();
    app.OfferCommand(ViewCommand::NewProject, [&doc, parent](std::int32_t) {
        CNewProjectDlg dialog(doc, parent);
        dialog.exec();
    });
    app.OfferCommand(ViewCommand::SelectProject, [&doc, parent](std::int32_t) {
        CSelectProjectDlg dialog(doc, parent);
        dialog.exec();
    });
    app.OfferCommand(ViewCommand::ImportAuthUsers, [&doc, parent](std::int32_t) {
        CImportAuthUsers dialog(doc, parent);
        dialog.exec();
    });
    app.OfferCommand(ViewCommand::QuickDateFilter, [&doc, parent](std::int32_t) { RunQuickDateFilter(doc, parent); });
    // F2 on a monthly project: one month's store instead of the cumulative one, shown at once.
    if (CMainFrameSplitter* frame = app.frame()) {
        CDaoListView* list = &frame->List();
        list->SetKeyHandler(KeyAction::ChooseMonth, [&doc, parent] {
            if (doc.GetCumulativeMode() != 1) return;
            CChoseMonth dialog(doc, parent);
            if (dialog.exec() == QDialog::Accepted) doc.Ui().RefreshReportList();
        });
    }
    app.OfferCommand(ViewCommand::PageAliases, [&doc, parent](std::int32_t) {
        CPagesAliasDlg dialog(doc, parent);
        if (dialog.exec() != QDialog::Accepted) return;
        // The views show the saved aliases at once.
        LoadPageAliases(doc.pageAliases, PageAliasesFolder(doc.resultFolder, doc.GetProjectFolder()));
        doc.Ui().RefreshReportList();
    });
}

} // namespace quarn
