// What the document asks of the windows and dialogs around it. The Qt application installs its
// own; headless runs (tests, the run benchmark) use the defaults or a scripted one.
#pragma once

#include <functional>
#include <string>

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
    // Runs job behind the progress dialog "Processing Request" and returns when it finished
    // (default: on this thread, without a window).
    virtual void RunProgressJob(const JobRequest& request, const std::function<void(JobHost&)>& job);
    // "Choose your Output Directory" (null: no chooser, nothing is written).
    virtual OutputFolderChooser* OutputFolders() { return nullptr; }
};

// The do-nothing user interface.
DocumentUi& NoDocumentUi();

} // namespace quarn
