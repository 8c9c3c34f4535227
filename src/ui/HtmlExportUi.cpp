#include "ui/HtmlExportUi.h"

#include <QFileDialog>

#include "ui/CProgressDlg.h"

namespace quarn {

void RunJobInProgressDialog(QWidget* parent, const JobRequest& request,
                            const std::function<void(JobHost&)>& job) {
    CProgressDlg dialog(
        request, [&job](JobKind, JobHost& host) { job(host); }, parent);
    dialog.Run();
}

bool ChooseExportFolderDialog(QWidget* parent, std::u16string& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Export to HTML Files"),
                                                             QString::fromStdU16String(folder));
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdU16String();
    return true;
}

} // namespace quarn
