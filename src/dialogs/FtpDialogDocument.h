// What the FTP settings dialog needs of the document. The document implements it (through a
// small adapter in the application); tests hand the dialog a fake.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/FtpSettings.h"

namespace quarn {

// The outcome of the last fetch, shown by the dialog when a message is pending.
struct FtpFetchResult {
    bool messagePending = false;
    bool cumulUpdateFailed = false;
    std::string message; // UTF-8
};

class FtpDialogDocument {
  public:
    virtual ~FtpDialogDocument() = default;

    virtual FtpSettings& FtpParams() = 0;
    virtual FtpFetchResult& FetchResult() = 0;
    // Writes the settings to the project (the password to the keyring); false on failure.
    virtual bool SaveFtpParams() = 0;
    // Asks for the site's domain when the project has none yet.
    virtual void AskSiteDomainName() = 0;
    virtual std::filesystem::path ProjectFolder() const = 0;
    virtual std::filesystem::path DataFolder() const = 0;
    // Checks the fetched logs (format and cumulative dates) and analyses every one that passes.
    virtual void AnalyseFetchedLogs(const std::vector<std::filesystem::path>& logs) = 0;
};

} // namespace quarn
