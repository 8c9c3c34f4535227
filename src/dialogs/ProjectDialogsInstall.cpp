#include "dialogs/ProjectDialogsInstall.h"

#include <QCoreApplication>
#include <QDate>
#include <QMainWindow>

#include "app/CDaoViewDoc.h"
#include "app/ReportCaption.h"
#include "config/TipOfDay.h"
#include "dialogs/CChoseMonth.h"
#include "dialogs/CDateFilterDlg.h"
#include "dialogs/CDiscardReportsDlg.h"
#include "dialogs/CDlgCumulDateConflict.h"
#include "dialogs/CImportAuthUsers.h"
#include "dialogs/CNewProjectDlg.h"
#include "dialogs/CPagesAliasDlg.h"
#include "dialogs/CQuickDateFilterDlg.h"
#include "dialogs/CSelDomainName.h"
#include "dialogs/CSelectProjectDlg.h"
#include "dialogs/DialogText.h"
#include "dialogs/FirstUseDialogs.h"
#include "platform/Messages.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "ui/ReportRowActions.h"
#include "util/PageAliases.h"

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
        arabic = Messages().Show(
                     "Quarn can use the ISO-1256 standard to produce HTML reports and display correctly "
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

namespace {
constexpr const char* kQuickFilterUnavailable =
    "The quick filter on date is not available; perhaps do you have a project built with an old version. If "
    "so "
    "you should rescan your log file(s) in order to use this option in the current report";
}

void RunQuickDateFilter(CDaoViewDoc& doc, QWidget* parent, QuickDateFilterTarget* target, QDate today) {
    const std::int32_t id = doc.currentReportId;
    if (QuickDateFilterReport(id)) {
        const auto definition = doc.project.reportDefinitions.find(id);
        if (definition == doc.project.reportDefinitions.end()) return;
        auto window = std::make_unique<QuickDateWindow>(doc.ResultOrProjectFolder(), doc.GetCumulativeMode(),
                                                        id, definition->second.columns);
        if (!window->HasRecordFile()) {
            ShowMessage(kQuickFilterUnavailable, MsgIcon::Information);
            return;
        }
        CQuickDateFilterDlg dialog(&doc, today, parent);
        dialog.exec();
        const std::int32_t first = dialog.FirstTime(), last = dialog.LastTime();
        // A window the list can show only replaces the previous one once its records were read.
        if (first == 0 || last == 0 || first >= last || !window->Recompute(first, last)) return;
        std::string firstText, lastText;
        dialog.GetFilterTexts(firstText, lastText);
        doc.reportCaption.SetCaption(BuildReportCaption(definition->second, firstText, lastText));
        if (target == nullptr) return;
        // The list lets go of the previous window before that one is destroyed.
        if (target->list != nullptr) target->list->SetDateWindow(window.get());
        target->window = std::move(window);
        if (target->list != nullptr) target->list->ShowReport(id);
        return;
    }
    ShowMessage(
        "The quick filter on dates and times is not available for the selected report: the date filter of "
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
    auto quickFilter = std::make_shared<QuickDateFilterTarget>();
    if (CMainFrameSplitter* frame = app.frame()) quickFilter->list = &frame->List();
    app.OfferCommand(ViewCommand::QuickDateFilter, [&doc, parent, quickFilter](std::int32_t) {
        RunQuickDateFilter(doc, parent, quickFilter.get());
    });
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
