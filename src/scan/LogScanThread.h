// The log scan: one pass over the document's log files into the scan tables, then the visitor
// pass, the report run and the end of the scan.
#pragma once

namespace quarn {

class JobHost;
class ReportRunHost;
class ScanDocument;

// The job procedure of a log scan. Runs as the body of RunJob (which tells the host it finished
// on every path and turns an exception into a message); the pass state is in TheScanPassState().
void LogScanThread(ScanDocument& document, JobHost& host, ReportRunHost& reports);

// LogScanThread inside RunJob, on the calling thread.
void RunLogScan(ScanDocument& document, JobHost& host, ReportRunHost& reports);

inline constexpr int kScanCheckpointLines = 5000;
inline constexpr int kVisitorCheckpoint = 300;

} // namespace quarn
