// The web look-ups of the report list and the visitor list, kept off the GUI thread: a busy
// dialog whose Cancel stops the exchange or search, the search position of a phrase, the reverse
// DNS of selected rows (names handed back when they are all in) and the raw log line search.
#pragma once

#include <QDialog>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "clickpath/LogLineSearch.h"
#include "clickpath/RowDnsCommand.h"
#include "clickpath/SearchPositionCommand.h"

class QLabel;
class QPushButton;

namespace quarn {

// "Please wait": runs one piece of work on a worker thread and stays up, modally, until it has
// returned. Cancel (or Escape) raises the work's cancel flag.
class WebLookupProgress : public QDialog {
    Q_OBJECT
  public:
    explicit WebLookupProgress(const QString& text, QWidget* parent = nullptr);
    ~WebLookupProgress() override;

    // False when the user cancelled.
    bool Run(std::function<void(const std::atomic<bool>& cancel)> work);

    QLabel* Label() const { return label_; }
    QPushButton* CancelButton() const { return cancel_; }

  protected:
    void reject() override;

  private:
    QLabel* label_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::atomic<bool> cancelFlag_{false};
    bool finished_ = false;
};

// "Fetch Position on Search Engine" for the list's first selected row: phraseCell is its first
// cell. Tells the user the answer and returns the command's result (1 to 100, -2 not among the
// top 100, -1 failed or cancelled); 0 when the phrase was refused or the command is unknown.
int FetchSearchPosition(QWidget* parent, const std::u16string& phraseCell, int command,
                        const SearchPositionQuery& site);

// "Fetch the DNS" for one report list; the list stays live while the names are looked up.
class RowDnsController : public QObject {
    Q_OBJECT
  public:
    explicit RowDnsController(QObject* parent = nullptr,
                              std::chrono::milliseconds timeout = kDefaultDnsTimeout,
                              NameResolver resolver = ResolveHostName);
    ~RowDnsController() override;

    // The command (1 when look-ups started). NamesReady follows on the GUI thread.
    int FetchRowsDns(int reportId, std::vector<DnsListRow> selected, DnsStoreTarget store);
    bool Busy() const { return command_.Busy(); }

  signals:
    // prepared: cells set before the look-ups; names: the cells that got their names.
    void NamesReady(int reportId, const std::vector<quarn::DnsCellChange>& prepared,
                    const std::vector<quarn::DnsCellChange>& names);

  private:
    DnsSlotPool pool_;
    RowDnsCommand command_;
    int reportId_ = 0;
};

// "Open Log Files" (several existing files, from the home folder) shown on the GUI thread, also
// when a worker asks.
class QtLogFilePicker final : public LogFilePicker {
  public:
    explicit QtLogFilePicker(QWidget* parent = nullptr) : parent_(parent) {}
    bool PickLogFiles(std::vector<std::filesystem::path>& files) override;

  private:
    QWidget* parent_;
};

// FindVisitorLogLine behind the busy dialog; the context's cancel flag is the dialog's.
bool FindVisitorLogLineInBackground(QWidget* parent, LogSearchContext context, const std::string& address,
                                    std::int32_t time, std::string& line, bool pickFiles, bool useOpenedFiles,
                                    std::string* userAgent = nullptr);
// UserAgentSearch::FindUserAgentSegment behind the busy dialog.
std::string FindUserAgentSegmentInBackground(QWidget* parent, UserAgentSearch& search,
                                             const std::string& address);

} // namespace quarn
