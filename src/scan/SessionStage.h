// The sessions' analysis of the records on a thread of its own, one stage behind the scan's
// thread: the scan's thread reads each record and finds its visitor and session (TableOfTables),
// then hands the record here; this thread analyses the records in the order they were handed,
// so every number and text is handed out as on one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scan/ScanTables.h"
#include "scan/input/DataLog.h"

namespace quarn {

// Whether scans may analyse their sessions beside the reading (on by default; a test compares
// both ways).
bool& SessionStageAllowed();
// The CPU time the stage threads of the process took so far (for benchmarks).
std::int64_t SessionStageNanoseconds();

class SessionStage : public HitHandOver {
  public:
    // reader: the scan's reader of the file (its hit is copied at every hand-over; its links and
    // cookie working value are the analysis's). root and closer: the scan's, whose entries and
    // trimming the thread carries on until Finish. Starts the thread; throws when it cannot.
    SessionStage(const DataLog& reader, const EntryPage& root, SessionCloser& closer,
                 std::int32_t sessionTimeout);
    // Stops and joins the thread; records not yet analysed are dropped (a cancel, a failure).
    ~SessionStage() override;
    SessionStage(const SessionStage&) = delete;
    SessionStage& operator=(const SessionStage&) = delete;

    void HandOver(EntryPage& entry, bool key, double kiloBytes, std::int32_t time) override;
    // After every record the scan keeps (handed over or not): the sessions over by time are
    // trimmed once every record before it is analysed.
    void RecordDone(std::int32_t time);
    // Waits until every record handed over is analysed, and joins the thread; rethrows what the
    // analysis threw. The reader then holds the cookie working value the analysis left.
    void Finish(DataLog& reader);

  protected:
    // One record's analysis, on the thread (a test's stage may fail here).
    virtual void AnalyseOne(EntryPage& entry, DataLog& hits, bool key, double kiloBytes, std::int32_t time);
    // Stops and joins the thread, dropping what it has not analysed; a class that overrides
    // AnalyseOne calls it in its own destructor.
    void Stop();

  private:
    static constexpr std::size_t kCacheLine = 64;
    enum Text : std::uint8_t {
        kReferrer,
        kUrl,
        kVirtualHost,
        kUserName,
        kStatus,
        kIdentityCookie,
        kSessionCookie,
        kClientAddress,
        kUserAgent,
        kTrackingImageUrl,
        kLineText,
        kTexts
    };
    struct Item {
        EntryPage* entry = nullptr; // null: only the sessions' trimming
        std::int32_t time = 0;
        double kiloBytes = 0;
        std::uint32_t text[kTexts + 1] = {}; // where each text starts in the batch's bytes
        // The record's day: the analysis reads no other part of its date.
        int year = 0;
        int month = 0;
        int day = 0;
        int hitKind = 0;
        int ipv6 = 0;
        bool key = false;
        bool trim = false; // the record's last item: the trimming follows it
        bool alphanumericCookie = false;
        bool hasCookie = false;
        bool sessionCookieSeen = false;
        bool post = false;
        bool head = false;
        bool aol = false;
        bool trackingImage = false;
    };
    struct alignas(kCacheLine) Batch {
        std::vector<Item> items;
        std::string bytes;
    };

    Item& Add();
    void Send();
    void Run();
    void Analyse(Batch& batch);

    // Set before the thread starts, then only read.
    const DataLog& reader_;
    std::int32_t timeout_;
    std::vector<std::unique_ptr<Batch>> batches_;

    // The two threads write their own members at every record: each side has cache lines of its
    // own, or every record would move a line from one core to the other.
    // The scan's thread's.
    alignas(kCacheLine) Batch* filling_ = nullptr;
    bool recordHanded_ = false;
    bool failed_ = false; // the next RecordDone throws

    // The analysis thread's while it runs: the hit it reads and cleans, filled from each item;
    // the root's entries in their order, and their closer.
    alignas(kCacheLine) DataLog view_;
    std::vector<EntryPage*> entries_;
    SessionCloser& closer_;

    alignas(kCacheLine) std::mutex mutex_;
    std::condition_variable analysisWake_; // the thread waits for batches
    std::condition_variable readerWake_;   // the scan's thread waits for room
    std::deque<Batch*> full_;              // in hand-over order
    std::vector<Batch*> free_;
    bool analysisWaits_ = false;
    bool readerWaits_ = false;
    bool finish_ = false;  // no more batches come
    bool abandon_ = false; // stop at once
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace quarn
