// The face of the document that the menus and the progress display use to run an analysis:
// start, cancel, progress, and what the run came to as a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

class CDaoViewDoc;

// What one analysis run (Parse Log with all its passes) came to.
struct RunOutcome {
    enum class Status : std::uint8_t {
        Finished,     // every listed log file was analysed
        Stopped,      // cancelled, or a log was refused by the cumulative date check
        NothingToRun, // no log file was listed, or none could be read
    };
    Status status = Status::NothingToRun;
    int passes = 0;
    std::int64_t recordsRead = 0;
    bool cumulativeUpdateFailed = false; // the pass results could not be added to the cumulative store
    std::string message;                 // UTF-8: why the cumulative store was not updated; empty else
};

class RunControl {
  public:
    virtual ~RunControl() = default;
    // Whether Start has something to analyse.
    virtual bool CanStart() const = 0;
    // Runs the analysis of the listed log files on the calling thread (each pass behind the
    // progress display the application installed) and returns its outcome.
    virtual RunOutcome Start() = 0;
    // Asks the running analysis to stop at its next check; safe from any thread.
    virtual void Cancel() = 0;
    // The running analysis's percentage, 0 to 100; safe from any thread.
    virtual int Progress() const = 0;
    // Whether Start is running.
    virtual bool Running() const = 0;
    // The outcome of the last Start; nullopt before the first.
    virtual std::optional<RunOutcome> LastOutcome() const = 0;
};

// The run control of a document (which must outlive it).
class DocumentRunControl final : public RunControl {
  public:
    explicit DocumentRunControl(CDaoViewDoc& doc) : doc_(doc) {}
    bool CanStart() const override;
    RunOutcome Start() override;
    void Cancel() override;
    int Progress() const override;
    bool Running() const override { return running_; }
    std::optional<RunOutcome> LastOutcome() const override { return last_; }

  private:
    CDaoViewDoc& doc_;
    bool running_ = false;
    std::optional<RunOutcome> last_;
};

} // namespace quarn
