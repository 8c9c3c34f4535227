// The full log scan of a pass in the progress dialog "Processing Request".
#pragma once

#include <memory>

#include "app/RunState.h"

class QWidget;

namespace quarn {

// parent: the dialog's owner (may be null).
std::unique_ptr<ScanPassRunner> MakeProgressScanRunner(QWidget* parent);

} // namespace quarn
