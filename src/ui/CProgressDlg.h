// "Processing Request": the modal dialog that runs one job on a worker thread, shows its
// percentage once a second and its status text, offers Cancel, and closes when the job ends.
#pragma once

#include <QDialog>

#include <string>

#include "scan/ScanProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quarn {

class CProgressDlg : public QDialog, public JobHost {
    Q_OBJECT
  public:
    CProgressDlg(JobRequest request, JobProcedure procedure, QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Starts the job selected by the request and runs the dialog modally until the job ends.
    int Run();

    // JobHost: called from the worker; each is carried over to the dialog's thread.
    void SetProgressText(const std::string& text) override;
    void SetProgressTextWide(const std::u16string& text);
    void DisableCancelButton() override;
    void Finished() override;
    // Shows "Reading Log File:" with a new path.
    void SetReaderFile(const std::string& utf8Path);

    JobKind Kind() const { return kind_; }
    QLabel* StatusLabel() const { return status_; }
    QProgressBar* ProgressBar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

  protected:
    void reject() override; // Cancel and Escape only ask the job to stop
    void closeEvent(QCloseEvent* event) override;

  private:
    void OnTimer();
    void OnJobFinished();
    void ShowStatus(const QString& text);

    JobRequest request_;
    JobProcedure procedure_;
    JobKind kind_;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
    JobThread thread_;
    bool finished_ = false;
};

} // namespace quarn
