// Parsing ahead: the NCSA records of the main reader's input are parsed ahead of the scan, in
// blocks, on threads of their own, and the main reader takes them over one by one in
// ParseNextRecord and reads them where they are.
// - One thread reads (the decompression runs on the input's own thread) and cuts the input into
//   blocks of whole lines.
// - Several parsing threads each parse a block at a time with a reader of their own (a shadow):
//   first every field of every line, which depends on the line alone; then, strictly in the
//   blocks' order, the steps that depend on the records before (the cookie cache, the first
//   cookie checked, the session cookie kept from record to record, the line and byte counts);
//   then, again in parallel, what the scan needs from each record alone (the url's kind, the time).
// - The shadows parse only what the plain parse takes on its own. At any other line (one that
//   asks the user or tells of something, a fallback record, a skipped line, the end of the input)
//   the block stops before the line; every later block is dropped and its lines are kept to be
//   read again. The main reader takes every record before the line, takes the state the records
//   left, parses that line itself in its turn, and the threads then go on from its state.
// So every message reaches the user when reading in turn would have shown it, and the records and
// every count the scan reads are those of parsing in turn.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Prefetch.h"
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

// The hit's fields the plain NCSA parse of a line writes, from the shadow's hit into a block's
// record. The text fields are exchanged, not copied: the shadow reuses the buffers of the record
// the scan read last time round. The session cookie (kept from record to record when a line has
// none) and the previous record's date are set when the records are taken in order.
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
    to.dateTime = from.dateTime;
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
// Enough records that the scan goes on while the parsing threads wait for a core on a busy
// machine.
constexpr std::size_t kBlocks = 32;

// A line as read: its bytes in the block's text, the input bytes it took and the input's size
// after it.
struct AheadLine {
    std::size_t at = 0;
    std::size_t size = 0;
    std::int64_t rawBytes = 0;
    std::int64_t inputSize = 0;
};

// A line read but not yet parsed when the threads stopped: it is read again first.
struct PendingLine {
    std::string text;
    std::int64_t rawBytes = 0;
    std::int64_t inputSize = 0;
};

// What the records' order carries from one record to the next.
struct AheadChain {
    std::int64_t lineNumber = 0;
    std::int64_t bytesConsumed = 0;
    std::string lastCookie;
    bool firstCookieChecked = false;
    std::string sessionCookie;
    std::tm lastDate{};
};

enum class BlockState { Free, Read, Ready, Dropped, Taken };

struct AheadBlock {
    std::vector<AheadRecord> records = std::vector<AheadRecord>(kBlockRecords);
    std::size_t count = 0;
    bool stopped = false; // the parse stopped after the last record: the main reader goes on
    bool hole = false;    // lines[count] is a line the main reader parses in its turn
    bool atEnd = false;   // the input ended after the last line
    std::string text;     // the lines as read, one after the other
    std::vector<AheadLine> lines;
    std::uint64_t seq = 0;
    BlockState state = BlockState::Free;
};

int ParsingThreadsFor(int asked, std::int64_t inputSize) {
    if (asked > 0) return std::min(asked, 8);
    // A log of a few hundred lines is parsed long before the scan is done with it: one thread
    // keeps up.
    constexpr std::int64_t kSmallInput = 256 << 10;
    if (inputSize < kSmallInput) return 1;
    // The scan's own thread, the session analysis and the reading thread run beside them. One
    // thread parses ahead slower than the sessions are analysed (measured on four and six cores:
    // the scan took 8 and 17 % longer than with two), two keep up from four cores on, and beyond
    // three the scan takes records slower than they come.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 4 ? 1 : cores < 12 ? 2 : 3;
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
    Ahead(const DataLog& main, int threads) : input_(main.source_.get()) {
        inputSize = input_->Size();
        for (int i = 0; i < threads; ++i) {
            shadows_.emplace_back(new DataLog(ShadowTag{}, main));
            shadows_.back()->deferCookieStep_ = true;
        }
        try {
            reader_ = std::thread([this] { ReadLoop(); });
            Started();
            for (int i = 0; i < threads; ++i) {
                workers_.emplace_back([this, i] { ParseLoop(*shadows_[static_cast<std::size_t>(i)], i); });
                Started();
            }
        } catch (...) {
            Shutdown();
            throw;
        }
    }
    ~Ahead() { Shutdown(); }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // The threads go on from where the main reader is, the line it gives back first.
    void Start(DataLog& main) {
        if (main.replay_) {
            pending_.push_front({std::string(main.currentRaw_), main.currentRawBytes_, inputSize});
            main.replay_ = false;
        }
        chain_.lineNumber = main.lineNumber_;
        chain_.bytesConsumed = main.bytesConsumed_;
        chain_.lastCookie = main.lastCookieValue_;
        chain_.firstCookieChecked = main.firstCookieChecked_;
        chain_.sessionCookie = main.hit_->sessionCookie;
        chain_.lastDate = main.hit_->dateTime;
        for (auto& shadow : shadows_) {
            DataLog& s = *shadow;
            *s.hit_ = *main.hit_;
            s.cookies_ = main.cookies_;
            s.users_ = main.users_;
            s.cookieNameInUse_ = main.cookieNameInUse_;
            s.alphanumCookie_ = main.alphanumCookie_;
            s.ncsa_ = main.ncsa_;
            s.w3c_ = main.w3c_;
            s.dateOrder_ = main.dateOrder_;
            s.clientColumn_ = main.clientColumn_;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            paused_ = false;
            inputEnded_ = false;
        }
        read_.notify_one();
    }

    // The next block in the input's order; only while the threads run.
    AheadBlock* Take() {
        std::unique_lock<std::mutex> lock(m_);
        AheadBlock& b = blocks_[takeSeq_ % kBlocks];
        const auto ready = [&] { return b.state == BlockState::Ready && b.seq == takeSeq_; };
        if (!ready()) {
            if (readerWaiting_) read_.notify_one();
            takeWaiting_ = true;
            taken_.wait(lock, ready);
            takeWaiting_ = false;
        }
        b.state = BlockState::Taken;
        ++takeSeq_;
        return &b;
    }

    void Release(AheadBlock* b) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            b->count = 0;
            b->stopped = false;
            b->state = BlockState::Free;
            ++freeBlocks_;
            // The reading thread, waiting for room, is woken for half the blocks at once rather
            // than for each (a wake-up costs the scan more than a block of lines); at once when
            // nothing parsed is left to take.
            const AheadBlock& next = blocks_[takeSeq_ % kBlocks];
            wake = readerWaiting_ &&
                   (freeBlocks_ >= kBlocks / 2 || next.state != BlockState::Ready || next.seq != takeSeq_);
        }
        if (wake) read_.notify_one();
    }

    // At the stopped block b, once every record of it is taken: the threads are brought to rest,
    // the lines read after b's last record (its line in turn apart) are kept to be read again,
    // and the main reader takes the state the records left and the line it parses in its turn.
    void Halt(DataLog& main, AheadBlock& b) {
        {
            std::unique_lock<std::mutex> lock(m_);
            paused_ = true;
            haltWaiting_ = true;
            taken_.wait(lock, [this] { return !readerBusy_ && chainSeq_ == readSeq_; });
            haltWaiting_ = false;
            std::deque<PendingLine> again;
            const auto keep = [&again](const AheadBlock& from, std::size_t first) {
                for (std::size_t i = first; i < from.lines.size(); ++i) {
                    const AheadLine& l = from.lines[i];
                    again.push_back({from.text.substr(l.at, l.size), l.rawBytes, l.inputSize});
                }
            };
            if (b.hole) keep(b, b.count + 1);
            for (std::uint64_t seq = b.seq + 1; seq < readSeq_; ++seq) {
                AheadBlock& dropped = blocks_[seq % kBlocks];
                keep(dropped, 0);
                dropped.state = BlockState::Free;
                ++freeBlocks_;
            }
            for (PendingLine& p : pending_)
                again.push_back(std::move(p));
            pending_ = std::move(again);
            readSeq_ = claimSeq_ = chainSeq_ = takeSeq_ = b.seq + 1;
            dead_ = false;
        }
        main.lineNumber_ = stopChain_.lineNumber;
        main.bytesConsumed_ = stopChain_.bytesConsumed;
        main.lastCookieValue_ = stopChain_.lastCookie;
        main.firstCookieChecked_ = stopChain_.firstCookieChecked;
        if (b.hole) {
            const AheadLine& l = b.lines[b.count];
            holeLine_.assign(b.text, l.at, l.size);
            main.replay_ = true;
            main.currentRaw_ = holeLine_;
            main.currentRawBytes_ = l.rawBytes;
            inputSize = l.inputSize;
        }
    }

    AheadBlock* block = nullptr; // the block being taken over
    AheadBlock* held = nullptr;  // the block before it, while its last record is the current one
    std::size_t next = 0;        // its next record
    bool running = false;        // the threads have the input
    bool fromAhead = false;      // the current record came from a block
    bool reparse = false;        // a record from a block was pushed back
    std::string pushedLine;      // its line as read
    bool lf = false;             // the current record's line ended with its LF
    std::string cookieCache;     // the last cookie value after the current record
    bool cookieChecked = false;
    std::int64_t inputSize = 0; // the input's size after the current record

  private:
    void Started() {
        std::lock_guard<std::mutex> lock(m_);
        ++started_;
    }

    void Shutdown() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        read_.notify_all();
        work_.notify_all();
        chain_cv_.notify_all();
        rest_.notify_all();
        if (reader_.joinable()) reader_.join();
        for (std::thread& t : workers_)
            t.join();
    }

    // At the end every thread frees what it holds, once none of them works on a block any more,
    // and gives its allocator's freed pages back once the others have freed theirs too (a buffer
    // goes back to the thread that made it).
    void Rest(std::unique_lock<std::mutex>& lock, const std::function<void()>& free) {
        ++arrived_;
        rest_.notify_all();
        rest_.wait(lock, [this] { return arrived_ >= started_; });
        lock.unlock();
        free();
        ReturnThisThreadsFreedMemory();
        lock.lock();
        ++freed_;
        rest_.notify_all();
        rest_.wait(lock, [this] { return freed_ >= started_; });
        lock.unlock();
        ReturnThisThreadsFreedMemory();
    }

    void ReadLoop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            readerWaiting_ = true;
            read_.wait(lock, [this] {
                return stop_ || (!paused_ && !dead_ && !inputEnded_ &&
                                 blocks_[readSeq_ % kBlocks].state == BlockState::Free);
            });
            readerWaiting_ = false;
            if (stop_) break;
            AheadBlock& b = blocks_[readSeq_ % kBlocks];
            b.seq = readSeq_;
            --freeBlocks_;
            readerBusy_ = true;
            lock.unlock();
            ReadLines(b);
            lock.lock();
            readerBusy_ = false;
            b.state = BlockState::Read;
            ++readSeq_;
            if (b.atEnd) inputEnded_ = true;
            work_.notify_one();
            if (haltWaiting_) taken_.notify_one();
        }
        Rest(lock, [this] {
            pending_.clear();
            for (AheadBlock& b : blocks_) {
                b.text = std::string();
                b.lines = std::vector<AheadLine>();
            }
        });
    }

    void ReadLines(AheadBlock& b) {
        b.text.clear();
        b.lines.clear();
        b.atEnd = false;
        while (b.lines.size() < kBlockRecords) {
            AheadLine l;
            l.at = b.text.size();
            if (!pending_.empty()) {
                PendingLine& p = pending_.front();
                b.text += p.text;
                l.rawBytes = p.rawBytes;
                l.inputSize = p.inputSize;
                pending_.pop_front();
            } else {
                std::string_view line;
                bool got = false;
                try {
                    got = input_->Next(line, l.rawBytes, kReadLimit - 1);
                } catch (...) {
                    got = false; // the main reader reads on in its turn and meets the fault itself
                }
                if (!got) {
                    // The end, and its damage text, are left to the main reader.
                    b.atEnd = true;
                    return;
                }
                b.text.append(line);
                l.inputSize = input_->Size();
            }
            l.size = b.text.size() - l.at;
            b.lines.push_back(l);
        }
    }

    void ParseLoop(DataLog& s, int index) {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || claimSeq_ < readSeq_; });
            if (stop_) break;
            const std::uint64_t seq = claimSeq_++;
            AheadBlock& b = blocks_[seq % kBlocks];
            const bool drop = dead_; // an earlier block stopped: this one is read again later
            lock.unlock();
            if (!drop) ParseLines(s, b);
            lock.lock();
            chain_cv_.wait(lock, [&] { return stop_ || chainSeq_ == seq; });
            if (stop_) break;
            if (dead_ || drop) {
                b.state = BlockState::Dropped;
                ++chainSeq_;
                chain_cv_.notify_all();
                if (haltWaiting_) taken_.notify_one();
                continue;
            }
            lock.unlock();
            ChainRecords(s, b);
            lock.lock();
            if (b.stopped) dead_ = true;
            ++chainSeq_;
            chain_cv_.notify_all();
            lock.unlock();
            FinishRecords(b);
            lock.lock();
            b.state = BlockState::Ready;
            if (takeWaiting_ && seq == takeSeq_) taken_.notify_one();
        }
        Rest(lock, [this, &s, index] {
            *s.hit_ = LogHit(); // its buffers came round the blocks: freed here too
            const std::size_t threads = shadows_.size();
            for (std::size_t i = static_cast<std::size_t>(index); i < kBlocks; i += threads)
                blocks_[i].records = std::vector<AheadRecord>();
        });
    }

    // Every field of each line, as far as the line alone gives it; the block stops before the
    // first line the plain parse does not take on its own.
    void ParseLines(DataLog& s, AheadBlock& b) {
        b.count = 0;
        b.stopped = b.hole = false;
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const AheadLine& l = b.lines[i];
            // Both ends of a parse lie in other cores' caches: the line, which the reading thread
            // wrote, and the text buffers the parse writes into, which came round the blocks from
            // the scan's thread. Each would cost a wait per cache line (a parse here took two and
            // a half times its time in turn): the next line and this parse's buffers are asked
            // for ahead.
            if (i + 1 < b.lines.size()) {
                const char* next = b.text.data() + b.lines[i + 1].at;
                for (std::size_t at = 0; at < b.lines[i + 1].size; at += 64)
                    PrefetchLine(next + at);
            }
            {
                // A buffer that once held a long text keeps its room: only its start is asked for.
                constexpr std::size_t kMostAhead = 512;
                const LogHit& h = *s.hit_;
                for (const std::string* t : {&h.lineText, &h.url, &h.referrer, &h.userAgent})
                    for (std::size_t at = 0; at < std::min(t->capacity(), kMostAhead); at += 64)
                        PrefetchLine(t->data() + at);
                for (const std::string* t : {&h.clientAddress, &h.virtualHost, &h.dateText, &h.userName,
                                             &h.status, &h.cookie, &h.identityCookie})
                    PrefetchLine(t->data());
            }
            s.feed_ = std::string_view(b.text).substr(l.at, l.size);
            s.feedRawBytes_ = l.rawBytes;
            s.feedOn_ = true;
            bool complete = true;
            int r = kParseEnd;
            try {
                r = s.ParseNCSALine(complete);
            } catch (...) {
                r = kParseSkip; // the main reader parses the line again and meets the fault itself
            }
            s.feedOn_ = false;
            if (r != kParseRecord) {
                b.stopped = b.hole = true;
                return;
            }
            AheadRecord& rec = b.records[b.count++];
            MoveParsedFields(*s.hit_, rec.hit);
            rec.inputSize = l.inputSize;
            rec.lineByteCount = s.lineByteCount_;
            rec.crlf = s.crlf_;
            rec.lf = !s.currentRaw_.empty() && s.currentRaw_.back() == '\n';
            rec.cookieNameInUse = !s.cookieNameInUse_.empty();
        }
        b.stopped = b.atEnd;
    }

    // In the blocks' order: what each record takes from the records before it.
    void ChainRecords(DataLog& s, AheadBlock& b) {
        AheadChain& c = chain_;
        const std::string cookieBefore = c.lastCookie;
        const bool checkedBefore = c.firstCookieChecked;
        s.lastCookieValue_.swap(c.lastCookie);
        s.firstCookieChecked_ = c.firstCookieChecked;
        for (std::size_t k = 0; k < b.count; ++k) {
            AheadRecord& rec = b.records[k];
            LogHit& h = rec.hit;
            h.previousDateTime = c.lastDate;
            h.sessionCookie = c.sessionCookie;
            const bool checked = s.firstCookieChecked_;
            if (!checked) s.alphanumCookie_ = false;
            s.hit_ = &h;
            try {
                s.CookieStepNcsa();
            } catch (...) {
                // The main reader parses this line again, from the state the record before left.
                s.lastCookieValue_ = k ? b.records[k - 1].cookieCache : cookieBefore;
                s.firstCookieChecked_ = k ? b.records[k - 1].cookieChecked : checkedBefore;
                b.count = k;
                b.stopped = b.hole = true;
                break;
            }
            c.lastDate = h.dateTime;
            if (h.sessionCookieSeen) c.sessionCookie = h.sessionCookie;
            rec.cookieCache = s.lastCookieValue_;
            rec.cookieChecked = s.firstCookieChecked_;
            rec.alphanumCookie = !checked && s.alphanumCookie_;
            rec.lineNumber = ++c.lineNumber;
            c.bytesConsumed += rec.lineByteCount;
            rec.bytesConsumed = c.bytesConsumed;
        }
        s.hit_ = &s.ownHit_;
        s.lastCookieValue_.swap(c.lastCookie);
        c.firstCookieChecked = s.firstCookieChecked_;
        if (b.stopped) stopChain_ = c;
    }

    // What the scan's first look at each record takes from here: the url's kind and the time.
    static void FinishRecords(AheadBlock& b) {
        for (std::size_t k = 0; k < b.count; ++k) {
            LogHit& h = b.records[k].hit;
            try {
                ClassifyAhead(h, false);
            } catch (...) {
                h.ahead.urlClassified = false; // the scan classifies it itself
            }
            RecordTimeOf(h);
        }
    }

    LineSource* input_;
    std::vector<std::unique_ptr<DataLog>> shadows_;
    // Made with the reader, so that a failure to make them is the caller's, not a thread's.
    std::array<AheadBlock, kBlocks> blocks_;
    std::deque<PendingLine> pending_; // the reading thread's while it runs, else the main reader's
    AheadChain chain_;                // the parsing thread's whose block is next in order
    AheadChain stopChain_;            // after the stopped block's last record
    std::string holeLine_;            // the line the main reader parses in its turn
    std::mutex m_;
    std::condition_variable read_, work_, chain_cv_, taken_, rest_;
    std::uint64_t readSeq_ = 0;  // the next block read
    std::uint64_t claimSeq_ = 0; // the next block a parsing thread takes
    std::uint64_t chainSeq_ = 0; // the next block whose records are taken in order
    std::uint64_t takeSeq_ = 0;  // the next block the main reader takes
    std::size_t freeBlocks_ = kBlocks;
    bool paused_ = true;
    bool dead_ = false; // a block stopped: the ones after it are dropped
    bool inputEnded_ = false;
    bool readerBusy_ = false;
    bool readerWaiting_ = false;
    bool takeWaiting_ = false;
    bool haltWaiting_ = false;
    bool stop_ = false;
    int started_ = 0; // threads made
    int arrived_ = 0; // threads that stopped working
    int freed_ = 0;   // threads that freed what they held
    std::thread reader_;
    std::vector<std::thread> workers_;
};

DataLog::DataLog(ShadowTag, const DataLog& main)
    : path_(main.path_), settings_(main.settings_), encoding_(main.encoding_),
      scanContext_(main.scanContext_), probeMode_(main.probeMode_), hourOffset_(main.hourOffset_),
      aol_(main.aol_), shadow_(true) {}

void DataLog::StartParsingAhead() {
    if (ahead_ || shadow_ || !source_ || w3c_ || !ncsa_) return;
    ahead_.reset(new Ahead(*this, ParsingThreadsFor(settings_.parseThreads, source_->Size())));
}

void DataLog::AheadDeleter::operator()(Ahead* ahead) const { delete ahead; }

void DataLog::StopParsingAhead() {
    LeaveAheadRecord();
    ahead_.reset();
}

void DataLog::LeaveAheadRecord() {
    if (hit_ == &ownHit_) return;
    // The block's record goes back with the next fill: the reader keeps it as its own.
    std::swap(ownHit_, *hit_);
    hit_ = &ownHit_;
}

std::int64_t DataLog::FileSize() const {
    if (!source_) return 0;
    // While parsing ahead, the input's figure is the one it had after the current record.
    const std::int64_t size = ahead_ ? ahead_->inputSize : source_->Size();
    return std::max(size, bytesConsumed_);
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
                a.Halt(*this, *a.block);
                a.Release(a.block);
                a.block = nullptr;
                a.running = false;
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
            a.Start(*this);
            a.running = true;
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
