#include "app/RunControl.h"

#include <algorithm>

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "scan/ScanProgress.h"

namespace quarn {

bool DocumentRunControl::CanStart() const {
    return !running_ && (!doc_.logFiles.empty() || doc_.CurrentReader() != nullptr);
}

RunOutcome DocumentRunControl::Start() {
    RunOutcome outcome;
    if (!CanStart()) return outcome;
    running_ = true;
    doc_.scanAborted = false;
    doc_.cumulUpdateFailed = false;
    doc_.mergeErrorText.clear();
    doc_.ParseLog();
    running_ = false;
    outcome.passes = doc_.run.passCount;
    outcome.recordsRead = doc_.run.recordsRead;
    outcome.cumulativeUpdateFailed = doc_.cumulUpdateFailed || !doc_.mergeErrorText.empty();
    outcome.message = Utf16ToUtf8(doc_.mergeErrorText);
    if (doc_.scanAborted)
        outcome.status = RunOutcome::Status::Stopped;
    else if (outcome.passes > 0)
        outcome.status = RunOutcome::Status::Finished;
    last_ = outcome;
    return outcome;
}

void DocumentRunControl::Cancel() { TheScanProgress().RequestCancel(); }

int DocumentRunControl::Progress() const { return std::clamp(TheScanProgress().percentage.load(), 0, 100); }

} // namespace quarn
