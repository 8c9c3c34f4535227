// The full log scan of a pass and the cumulative merge after it, each in the progress dialog.
#pragma once

#include <memory>

#include "app/RunState.h"

class QWidget;

namespace quarn {

// parent: the dialog's owner (may be null).
std::unique_ptr<ScanPassRunner> MakeProgressScanRunner(QWidget* parent);

// The cumulative merge (CumulativeMergeThread) in the progress dialog, Cancel enabled: off the
// GUI thread; a cancelled or failed merge keeps the old results.
std::unique_ptr<CumulativeMerger> MakeProgressMerger(QWidget* parent);

} // namespace quarn
