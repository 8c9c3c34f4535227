// What the document asks of the windows and dialogs around it. The Qt application installs its
// own; headless runs (tests, the run benchmark) use the defaults or a scripted one.
#pragma once

#include <functional>
#include <string>

#include "app/ViewCommand.h"
#include "config/GlobalReportsDefinition.h"
#include "scan/ScanProgress.h"

namespace quarn {

class LogQuestions;
class OutputFolderChooser;

class DocumentUi {
public:
    virtual ~DocumentUi() = default;
    virtual void SetCaption(const std::u16string& caption) {}
    virtual void FillReportTree() {}
    virtual void RefreshViews() {}
    // The site-domain dialog of the default project; false when it was cancelled.
    virtual bool AskSiteDomain(std::string& domain, std::string& mainPage) { return false; }
    // First use: the character-set dialog; true when Unicode was chosen. arabic: the answer
    // to the follow-up question about windows-1256 pages.
    virtual bool AskDefaultCharset(bool& arabic) { return false; }
    virtual void ShowReadme() {}
    virtual void ShowTipOfDay() {}
    // Before a cumulative project is reloaded in mode 0: which reports stay; false cancelled.
    virtual bool ChooseDiscardedReports(ReportDefinitionMap& reports) { return false; }
    // The date-order and date-conflict questions of opening logs (null: message boxes).
    virtual LogQuestions* Questions() { return nullptr; }
    // The folder of the HTML export; folder holds the current one on entry. False: cancelled.
    virtual bool ChooseExportFolder(std::u16string& folder) { return false; }
    // Runs a job behind the progress dialog that the request selects and returns once it has
    // ended. Without a window the job runs on the calling thread.
    virtual void RunJob(const JobRequest& request, const std::function<void(JobHost&)>& job);

    // ---- the main window ----
    // The red text of the status bar (key-help lines, progress texts of long jobs).
    virtual void SetStatusText(const std::u16string& text) {}
    // The report list shows the current report again (its columns set up anew).
    virtual void RefreshReportList() {}
    // The view commands whose dialogs the dialogs layer brings; empty: not offered (the
    // command's menu item and button stay disabled).
    virtual ViewCommandHandler CommandHandler(ViewCommand command) { return {}; }
    // "Choose your Output Directory" with a note for the user (null: no chooser, nothing is
    // written).
    virtual OutputFolderChooser* OutputFolders() { return nullptr; }
};

// The do-nothing user interface.
DocumentUi& NoDocumentUi();

} // namespace quarn
