// The windows of the HTML export: the export folder chooser and the progress dialog that runs a
// job of the document.
#pragma once

#include <functional>
#include <string>

#include "scan/ScanProgress.h"

class QWidget;

namespace quarn {

// Runs job behind the progress dialog the request selects (the HTML export: "Generating HTML
// Files", Cancel off) and returns once it has ended.
void RunJobInProgressDialog(QWidget* parent, const JobRequest& request,
                            const std::function<void(JobHost&)>& job);

// A folder dialog opened on folder; false when cancelled, else folder is the chosen one.
bool ChooseExportFolderDialog(QWidget* parent, std::u16string& folder);

} // namespace quarn
