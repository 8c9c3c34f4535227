// The document as the FTP settings dialog sees it, and the command "Fetch File(s) from Server".
#pragma once

#include "dialogs/FtpDialogDocument.h"

class QWidget;

namespace quarn {

class CDaoViewDoc;

class FtpDocumentAdapter final : public FtpDialogDocument {
  public:
    explicit FtpDocumentAdapter(CDaoViewDoc& doc);
    FtpSettings& FtpParams() override;
    FtpFetchResult& FetchResult() override { return result_; }
    bool SaveFtpParams() override;
    void AskSiteDomainName() override;
    std::filesystem::path ProjectFolder() const override;
    std::filesystem::path DataFolder() const override;
    // Every fetched log that passes detection (and the cumulative date check) is listed, in the
    // order of its first record, and analysed.
    void AnalyseFetchedLogs(const std::vector<std::filesystem::path>& logs) override;

  private:
    CDaoViewDoc& doc_;
    FtpFetchResult result_;
};

// The command: runs the dialog on the document; after a fetch was requested the pending
// message has been shown and is cleared.
void OnFetchFromServer(CDaoViewDoc& doc, QWidget* parent);

} // namespace quarn
