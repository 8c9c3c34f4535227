#include "dialogs/FtpDocumentAdapter.h"

#include "app/CDaoViewDoc.h"
#include "dialogs/CFTPParamsDlg.h"

namespace quarn {

FtpDocumentAdapter::FtpDocumentAdapter(CDaoViewDoc& doc) : doc_(doc) {
    result_.cumulUpdateFailed = doc.cumulUpdateFailed;
}

FtpSettings& FtpDocumentAdapter::FtpParams() { return doc_.project.ftp; }

bool FtpDocumentAdapter::SaveFtpParams() { return doc_.SaveFtpParams(); }

void FtpDocumentAdapter::AskSiteDomainName() { doc_.AskSiteDomainName(); }

std::filesystem::path FtpDocumentAdapter::ProjectFolder() const { return doc_.GetProjectFolder(); }

std::filesystem::path FtpDocumentAdapter::DataFolder() const { return doc_.GetDataFolder(); }

void FtpDocumentAdapter::AnalyseFetchedLogs(const std::vector<std::filesystem::path>& logs) {
    // A fetch starts with no failed cumulative update.
    doc_.cumulUpdateFailed = false;
    doc_.AnalyseFetchedLogs(logs);
    result_.cumulUpdateFailed = doc_.cumulUpdateFailed;
}

void OnFetchFromServer(CDaoViewDoc& doc, QWidget* parent) {
    FtpDocumentAdapter adapter(doc);
    CFTPParamsDlg dialog(adapter, parent);
    dialog.exec();
    if (dialog.FetchRequested()) adapter.FetchResult().messagePending = false;
}

} // namespace quarn
