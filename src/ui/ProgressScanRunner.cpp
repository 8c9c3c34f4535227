#include "ui/ProgressScanRunner.h"

#include <QPointer>
#include <QWidget>

#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "platform/Ansi.h"
#include "scan/LogScanThread.h"
#include "ui/CProgressDlg.h"

namespace quarn {

namespace {

class ProgressScanRunner final : public ScanPassRunner {
  public:
    explicit ProgressScanRunner(QWidget* parent) : parent_(parent) {}
    ScanPassOutcome RunPass(CDaoViewDoc& doc, const ScanPassPlan& plan) override {
        JobRequest request;
        request.hasReader = doc.CurrentReader() != nullptr;
        if (doc.CurrentReader()) request.filePath = doc.CurrentReader()->Path().string();
        return RunScanPass(doc, plan, [&](ScanDocument& document, ReportRunHost& reports) {
            CProgressDlg dialog(
                request,
                [&](JobKind kind, JobHost& host) {
                    if (kind == JobKind::LogScan) LogScanThread(document, host, reports);
                },
                parent_.data());
            dialog.Run();
        });
    }

  private:
    QPointer<QWidget> parent_;
};

class ProgressMerger final : public CumulativeMerger {
  public:
    explicit ProgressMerger(QWidget* parent) : parent_(parent) {}
    bool Merge(CDaoViewDoc& doc, const std::filesystem::path& runStore,
               const std::filesystem::path& cumulativeStore) override {
        JobRequest request;
        request.jobText = "Updating the cumulative results";
        bool merged = false;
        CProgressDlg dialog(
            request,
            [&](JobKind kind, JobHost& host) {
                if (kind != JobKind::CumulativeMerge) return;
                host.SetPercentage(0);
                merged =
                    MergeRunStore(doc, runStore, cumulativeStore, [&host] { return host.CancelRequested(); });
                host.SetPercentage(100);
            },
            parent_.data());
        dialog.Run();
        return merged;
    }

  private:
    QPointer<QWidget> parent_;
};

} // namespace

std::unique_ptr<CumulativeMerger> MakeProgressMerger(QWidget* parent) {
    return std::make_unique<ProgressMerger>(parent);
}

std::unique_ptr<ScanPassRunner> MakeProgressScanRunner(QWidget* parent) {
    return std::make_unique<ProgressScanRunner>(parent);
}

} // namespace quarn
