// Parsing ahead: a second reader (the shadow) parses the NCSA records of the main reader's input
// on a thread of its own, in blocks, and works out what the scan needs from each record's line
// alone (the url's kind); the main reader takes the records over one by one in ParseNextRecord
// and reads them where they are. The shadow parses only what the plain parse takes on its own. At
// any other line (one that asks the user or tells of something, a fallback record, a skipped line,
// the end of the input) it stops before the line and waits: the main reader catches up, takes the
// shadow's state, parses that line itself in its turn and then hands its state back. So every
// message reaches the user when reading in turn would have shown it, and the records and every
// count the scan reads are those of parsing in turn.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/SystemMemory.h"
#include "scan/input/DataLog.h"
#include "scan/input/LineSource.h"

namespace quarn {

namespace {

// One parsed record with the reader's figures after it. The hit holds only what the plain NCSA
// parse writes; the rest of the main reader's hit (what the scan classifies) stays its own.
struct AheadRecord {
    LogHit hit;
    std::string cookieCache; // the reader's last cookie value after this record
    std::int64_t lineNumber = 0;
    std::int64_t bytesConsumed = 0;
    std::int64_t inputSize = 0;
    int lineByteCount = 0;
    bool crlf = false;
    bool lf = false; // the line ended with its LF
    bool cookieChecked = false;
    bool alphanumCookie = false; // the record's cookie was the first checked and not a number
    bool cookieNameInUse = false;
};

// The hit's fields the plain NCSA parse writes, from the shadow's hit into a block's record. The
// text fields are exchanged, not copied: the shadow reuses the buffers of the record the scan
// read last time round. sessionCookie is kept from record to record when a line has none, so it
// is copied.
void MoveParsedFields(LogHit& from, LogHit& to) {
    using std::swap;
    swap(from.lineText, to.lineText);
    swap(from.clientAddress, to.clientAddress);
    swap(from.virtualHost, to.virtualHost);
    swap(from.userAgent, to.userAgent);
    swap(from.dateText, to.dateText);
    swap(from.referrer, to.referrer);
    swap(from.url, to.url);
    swap(from.userName, to.userName);
    swap(from.status, to.status);
    swap(from.cookie, to.cookie);
    swap(from.identityCookie, to.identityCookie);
    to.sessionCookie = from.sessionCookie;
    to.dateTime = from.dateTime;
    to.previousDateTime = from.previousDateTime;
    to.bytesSent = from.bytesSent;
    to.ipv6 = from.ipv6;
    to.hasCookie = from.hasCookie;
    to.newVisitor = from.newVisitor;
    to.sessionCookieSeen = from.sessionCookieSeen;
    to.post = from.post;
    to.head = from.head;
    to.aol = from.aol;
}

// What the scan's thread writes in its current hit and the parse never does: the next record
// starts from it, as the one hit of parsing in turn would.
void CarryScanFields(LogHit& from, LogHit& to) {
    to.hitKind = from.hitKind;
    to.trackingImage = from.trackingImage;
    to.pagePath.swap(from.pagePath);
    to.fileExtension.swap(from.fileExtension);
    to.trackingImageUrl.swap(from.trackingImageUrl);
}

constexpr std::size_t kBlockRecords = 256;
// Enough records that the scan goes on while the parsing thread waits for a core on a busy
// machine; the blocks are freed on that thread, whose memory goes back when it ends.
constexpr std::size_t kBlocks = 32;

struct AheadBlock {
    std::vector<AheadRecord> records = std::vector<AheadRecord>(kBlockRecords);
    std::size_t count = 0;
    bool stopped = false; // the shadow stopped after the last record and waits for the main reader
};

// A hint the optimiser must keep: GCC drops loops of __builtin_prefetch alone as having no effect
// (it may take such loops as finite and empty), which left the scan waiting for every line.
inline void PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// The records were written on another core: their lines are asked for while the scan still works
// on the ones before, the texts of the next record and the fields of the one after it.
void Prefetch(const AheadBlock& b, std::size_t next) {
    if (next < b.count) {
        const LogHit& h = b.records[next].hit;
        for (const std::string* t : {&h.url, &h.referrer, &h.userAgent})
            for (std::size_t at = 0; at < t->size(); at += 64)
                PrefetchLine(t->data() + at);
        // Short texts too: a buffer that once held a long one stays on the heap as it goes round
        // the blocks (the record's own line when the text is held inside it).
        for (const std::string* t :
             {&h.clientAddress, &h.identityCookie, &h.sessionCookie, &h.userName, &h.status})
            PrefetchLine(t->data());
    }
    if (next + 1 < b.count) {
        const char* p = reinterpret_cast<const char*>(&b.records[next + 1]);
        for (std::size_t at = 0; at < sizeof(AheadRecord); at += 64)
            PrefetchLine(p + at);
    }
}

} // namespace

class DataLog::Ahead {
  public:
    explicit Ahead(const DataLog& main) : shadow(ShadowTag{}, main) {
        for (auto& b : blocks_)
            free_.push_back(&b);
        worker_ = std::thread([this] { Produce(); });
    }
    ~Ahead() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // The next block the shadow filled; only while it runs.
    AheadBlock* Take() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return !ready_.empty(); });
        AheadBlock* b = ready_.front();
        ready_.pop_front();
        return b;
    }
    void Release(AheadBlock* b) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            b->count = 0;
            b->stopped = false;
            free_.push_back(b);
            // The shadow, waiting for room, is woken for half the blocks at once rather than for
            // each (a wake-up costs the scan more than a block of lines); at once when nothing
            // parsed is left to take.
            wake = free_.size() >= kBlocks / 2 || ready_.empty();
        }
        if (wake) cv_.notify_all();
    }
    // The shadow runs again from the state it was given.
    void Resume() {
        {
            std::lock_guard<std::mutex> lock(m_);
            paused_ = false;
        }
        cv_.notify_all();
    }

    DataLog shadow;
    AheadBlock* block = nullptr; // the block being taken over
    AheadBlock* held = nullptr;  // the block before it, while its last record is the current one
    std::size_t next = 0;        // its next record
    bool running = false;        // the shadow has the input
    bool fromAhead = false;      // the current record came from a block
    bool reparse = false;        // a record from a block was pushed back
    std::string pushedLine;      // its line as read
    bool lf = false;             // the current record's line ended with its LF
    std::string cookieCache;     // the last cookie value after the current record
    bool cookieChecked = false;
    std::int64_t inputSize = 0; // the input's size after the current record

  private:
    void Produce() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || (!paused_ && !free_.empty()); });
            if (stop_) {
                // The scan holds no record of a block by now (StopParsingAhead).
                free_.clear();
                ready_.clear();
                lock.unlock();
                *shadow.hit_ = LogHit(); // its buffers came round the blocks: freed here too
                blocks_ = {};
                ReturnThisThreadsFreedMemory();
                return;
            }
            AheadBlock* b = free_.back();
            free_.pop_back();
            lock.unlock();
            Fill(*b);
            lock.lock();
            ready_.push_back(b);
            if (b->stopped) paused_ = true;
            cv_.notify_all();
        }
    }

    void Fill(AheadBlock& b) {
        DataLog& s = shadow;
        while (b.count < b.records.size()) {
            bool complete = true;
            int r = kParseEnd;
            // Whether this record's cookie is the first one checked, and what the check found.
            const bool checkedBefore = s.firstCookieChecked_;
            if (!checkedBefore) s.alphanumCookie_ = false;
            const std::int64_t linesBefore = s.lineNumber_;
            try {
                r = s.ParseNCSALine(complete);
            } catch (...) {
                r = kParseSkip; // the main reader parses the line again and meets the fault itself
            }
            if (r != kParseRecord) {
                // The line goes back: the main reader parses it in its turn. A fault before the
                // read leaves no line to give back.
                if (r != kParseEnd && s.lineNumber_ > linesBefore) {
                    s.replay_ = true;
                    s.lineNumber_ -= 1;
                }
                b.stopped = true;
                return;
            }
            AheadRecord& rec = b.records[b.count++];
            MoveParsedFields(*s.hit_, rec.hit);
            ClassifyAhead(rec.hit, s.w3c_); // the scan's first look at the url takes it from here
            RecordTimeOf(rec.hit);          // and its time
            rec.cookieCache = s.lastCookieValue_;
            rec.lineNumber = s.lineNumber_;
            rec.bytesConsumed = s.bytesConsumed_;
            rec.inputSize = s.Input()->Size();
            rec.lineByteCount = s.lineByteCount_;
            rec.crlf = s.crlf_;
            rec.lf = !s.currentRaw_.empty() && s.currentRaw_.back() == '\n';
            rec.cookieChecked = s.firstCookieChecked_;
            rec.alphanumCookie = !checkedBefore && s.alphanumCookie_;
            rec.cookieNameInUse = !s.cookieNameInUse_.empty();
        }
    }

    // Made with the reader, so that a failure to make them is the caller's, not the thread's.
    std::vector<AheadBlock> blocks_ = std::vector<AheadBlock>(kBlocks);
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<AheadBlock*> ready_;
    std::vector<AheadBlock*> free_;
    bool paused_ = true;
    bool stop_ = false;
    std::thread worker_;
};

DataLog::DataLog(ShadowTag, const DataLog& main)
    : path_(main.path_), settings_(main.settings_), encoding_(main.encoding_),
      scanContext_(main.scanContext_), probeMode_(main.probeMode_), hourOffset_(main.hourOffset_),
      aol_(main.aol_), shadow_(true), borrowed_(main.source_.get()) {}

void DataLog::StartParsingAhead() {
    if (ahead_ || shadow_ || !source_ || w3c_ || !ncsa_) return;
    ahead_.reset(new Ahead(*this));
}

void DataLog::AheadDeleter::operator()(Ahead* ahead) const { delete ahead; }

void DataLog::StopParsingAhead() {
    LeaveAheadRecord();
    ahead_.reset();
}

void DataLog::LeaveAheadRecord() {
    if (hit_ == &ownHit_) return;
    // The block's record goes back with the shadow's next fill: the reader keeps it as its own.
    std::swap(ownHit_, *hit_);
    hit_ = &ownHit_;
}

std::int64_t DataLog::FileSize() const {
    if (!source_) return 0;
    // While the shadow reads, the input's figure is the one it had after the current record.
    const std::int64_t size = ahead_ && ahead_->running ? ahead_->inputSize : source_->Size();
    return std::max(size, bytesConsumed_);
}

// What the shadow needs to parse on from where this reader is.
void DataLog::GiveStateTo(DataLog& s) {
    *s.hit_ = *hit_;
    s.cookies_ = cookies_;
    s.users_ = users_;
    s.lineNumber_ = lineNumber_;
    s.bytesConsumed_ = bytesConsumed_;
    s.firstRecordTime_ = firstRecordTime_;
    s.cookieNameInUse_ = cookieNameInUse_;
    s.lastCookieValue_ = lastCookieValue_;
    s.firstCookieChecked_ = firstCookieChecked_;
    s.alphanumCookie_ = alphanumCookie_;
    s.ncsa_ = ncsa_;
    s.w3c_ = w3c_;
    s.dateOrder_ = dateOrder_;
    s.clientColumn_ = clientColumn_;
    s.crlf_ = crlf_;
    s.lineByteCount_ = lineByteCount_;
    s.replay_ = replay_;
    s.currentRaw_ = currentRaw_;
    s.currentRawBytes_ = currentRawBytes_;
    replay_ = false;
}

// The shadow's parse state once every record it gave was taken; its hit is its own.
void DataLog::TakeStateFrom(const DataLog& s) {
    lineNumber_ = s.lineNumber_;
    bytesConsumed_ = s.bytesConsumed_;
    cookieNameInUse_ = s.cookieNameInUse_;
    lastCookieValue_ = s.lastCookieValue_;
    firstCookieChecked_ = s.firstCookieChecked_;
    replay_ = s.replay_;
    currentRaw_ = s.currentRaw_;
    currentRawBytes_ = s.currentRawBytes_;
}

int DataLog::ParseAheadRecord(bool& complete) {
    Ahead& a = *ahead_;
    complete = true;
    if (a.reparse) {
        // Parsing in turn would read the pushed-back line again, with the state it left.
        a.reparse = false;
        LeaveAheadRecord();
        lastCookieValue_ = a.cookieCache;
        firstCookieChecked_ = a.cookieChecked;
        replay_ = true;
        currentRaw_ = a.pushedLine;
        currentRawBytes_ = lineByteCount_;
        return ParseInTurn(complete);
    }
    for (;;) {
        if (a.block && a.next < a.block->count) {
            AheadRecord& rec = a.block->records[a.next++];
            Prefetch(*a.block, a.next);
            CarryScanFields(*hit_, rec.hit);
            hit_ = &rec.hit;
            if (a.held) {
                a.Release(a.held);
                a.held = nullptr;
            }
            std::swap(a.cookieCache, rec.cookieCache);
            a.cookieChecked = rec.cookieChecked;
            a.inputSize = rec.inputSize;
            lineNumber_ = rec.lineNumber;
            bytesConsumed_ = rec.bytesConsumed;
            lineByteCount_ = rec.lineByteCount;
            crlf_ = rec.crlf;
            currentRawBytes_ = rec.lineByteCount;
            a.lf = rec.lf;
            firstCookieChecked_ = rec.cookieChecked;
            if (rec.alphanumCookie) alphanumCookie_ = true;
            if (rec.cookieNameInUse && cookieNameInUse_.empty() && cookies_)
                cookieNameInUse_ = cookies_->cookieName;
            if (firstRecordTime_ == -1) firstRecordTime_ = GetRecordTime();
            a.fromAhead = true;
            return kParseRecord;
        }
        if (a.block) {
            const bool stopped = a.block->stopped;
            if (stopped) {
                // Every record before the line is taken: this thread parses it.
                LeaveAheadRecord();
                if (a.held) {
                    a.Release(a.held);
                    a.held = nullptr;
                }
                a.Release(a.block);
                a.block = nullptr;
                a.running = false;
                TakeStateFrom(a.shadow);
                a.fromAhead = false;
                const int r = ParseInTurn(complete);
                // At the input's end the parsing thread and its blocks are not needed any more.
                if (r == kParseEnd) StopParsingAhead();
                return r;
            }
            // Its last record stays the current one until the next block gives the next.
            a.held = a.block;
            a.block = nullptr;
        }
        if (!a.running) {
            GiveStateTo(a.shadow);
            a.inputSize = source_->Size();
            a.running = true;
            a.Resume();
        }
        a.block = a.Take();
        a.next = 0;
    }
}

bool DataLog::PushBackAheadRecord() {
    Ahead& a = *ahead_;
    if (!a.fromAhead) return false;
    if (lineNumber_ == 0 || a.reparse) return true;
    a.reparse = true;
    a.pushedLine = hit_->lineText;
    if (crlf_)
        a.pushedLine += "\r\n";
    else if (a.lf)
        a.pushedLine += '\n';
    lineNumber_ -= 1;
    bytesConsumed_ = std::max<std::int64_t>(0, bytesConsumed_ - lineByteCount_);
    hit_->dateTime = hit_->previousDateTime;
    return true;
}

} // namespace quarn
