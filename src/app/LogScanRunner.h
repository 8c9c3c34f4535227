// The full log scan as the run driver's pass: the scan worker on the document, headless, with
// the report run of each pass.
#pragma once

#include <functional>
#include <memory>

#include "app/RunState.h"

namespace quarn {

class ReportRunHost;
class ScanDocument;

// One pass of the full scan: prepares the pass state, hands the document and the report run to
// scan (which runs the scan worker, on this thread or in a progress dialog) and reads the pass's
// outcome.
using ScanPassBody = std::function<void(ScanDocument& document, ReportRunHost& reports)>;
ScanPassOutcome RunScanPass(CDaoViewDoc& doc, const ScanPassPlan& plan, const ScanPassBody& scan);

// The document as the scan reads it during one pass of plan.
std::unique_ptr<ScanDocument> MakeScanDocument(CDaoViewDoc& doc, const ScanPassPlan& plan);

// One pass of the full scan (the scan worker and its report run) on the calling thread.
std::unique_ptr<ScanPassRunner> MakeLogScanRunner();

} // namespace quarn
