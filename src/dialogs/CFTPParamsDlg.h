// "Setting to Fetch Remote Files with FTP": edits the project's FTP settings, saves them, and
// with "Fetch Now" downloads the new logs on a worker thread while a progress dialog shows the
// transfers, so the window never blocks.
#pragma once

#include <QDialog>
#include <atomic>

#include "dialogs/FtpDialogDocument.h"
#include "scan/ftp/FtpClient.h"
#include "scan/ftp/FtpFetch.h"

class QComboBox;
class QLineEdit;
class QProgressDialog;

namespace quarn {

class CFTPParamsDlg : public QDialog {
    Q_OBJECT
  public:
    CFTPParamsDlg(FtpDialogDocument& doc, QWidget* parent = nullptr);

    // Copies the controls into the document's settings.
    void ReadFields();
    void OnSave();
    void OnFetchNow();
    bool FetchRequested() const { return fetchRequested_; }

    // Exchange time-outs of the fetch (tests shorten them).
    void SetTimeouts(const FtpTimeouts& t) { timeouts_ = t; }
    // Runs the fetch and fills the document's fetch result; the analysis starts from here.
    void FetchRemoteLogs();

    // The controls, for tests.
    QLineEdit* site() const { return site_; }
    QLineEdit* user() const { return user_; }
    QLineEdit* password() const { return password_; }
    QLineEdit* port() const { return port_; }
    QLineEdit* remoteDir() const { return remoteDir_; }
    QLineEdit* remoteFile() const { return remoteFile_; }
    QComboBox* passive() const { return passive_; }
    QLineEdit* localDir() const { return localDir_; }
    // The progress dialog of the running fetch (null when none runs).
    QProgressDialog* progress() const { return progress_; }

  private:
    FtpFetchOutcome RunFetch(const FtpFetchRequest& request);

    FtpDialogDocument& doc_;
    bool fetchRequested_ = false;
    FtpTimeouts timeouts_;
    std::atomic<bool> cancel_{false};
    QProgressDialog* progress_ = nullptr;
    QLineEdit* site_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* port_;
    QLineEdit* remoteDir_;
    QLineEdit* remoteFile_;
    QComboBox* passive_;
    QLineEdit* localDir_;
};

} // namespace quarn
