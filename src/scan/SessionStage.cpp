#include "scan/SessionStage.h"

#include <time.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "scan/ClickPathSession.h"

namespace quarn {

namespace {

constexpr std::size_t kBatchRecords = 256;
// Enough batches that neither thread waits for the other at every batch.
constexpr std::size_t kBatches = 8;
// A waiting analysis is woken once this many batches wait for it.
constexpr std::size_t kWakeAnalysis = 2;

std::atomic<std::int64_t> stageNanoseconds{0};

// Adds the thread's CPU time to the count when the thread ends, whichever way it ends.
struct ThreadTime {
    ~ThreadTime() {
        timespec t{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
            stageNanoseconds.fetch_add(static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec,
                                       std::memory_order_relaxed);
    }
};

// The hit's values other than its texts, which the analysis reads: from the hit to its item and
// back into the hit the analysis is given.
template <class From, class To> void CopyHitValues(const From& from, To& to) {
    to.hitKind = from.hitKind;
    to.ipv6 = from.ipv6;
    to.hasCookie = from.hasCookie;
    to.sessionCookieSeen = from.sessionCookieSeen;
    to.post = from.post;
    to.head = from.head;
    to.aol = from.aol;
    to.trackingImage = from.trackingImage;
}

} // namespace

std::int64_t SessionStageNanoseconds() { return stageNanoseconds.load(std::memory_order_relaxed); }

bool& SessionStageAllowed() {
    static bool allowed = true;
    return allowed;
}

SessionStage::SessionStage(const DataLog& reader, const EntryPage& root, SessionCloser& closer,
                           std::int32_t sessionTimeout)
    : reader_(reader), timeout_(sessionTimeout),
      view_(DataLog::OneLine{}, std::string_view(), reader.Settings()), closer_(closer) {
    view_.SetScanLinks(reader.Cookies(), reader.Users());
    view_.cookieWork1 = reader.cookieWork1;
    view_.cookieWork2 = reader.cookieWork2;
    const std::int32_t last = root.GetLastEntryIndex();
    entries_.reserve(static_cast<std::size_t>(last + 1));
    for (std::int32_t i = 0; i <= last; ++i)
        entries_.push_back(root.GetEntryAt(i));
    batches_.reserve(kBatches);
    for (std::size_t i = 0; i < kBatches; ++i) {
        batches_.push_back(std::make_unique<Batch>());
        batches_.back()->items.reserve(kBatchRecords + 1);
        free_.push_back(batches_.back().get());
    }
    filling_ = free_.back();
    free_.pop_back();
    thread_ = std::thread([this] { Run(); });
}

SessionStage::~SessionStage() { Stop(); }

void SessionStage::Stop() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        abandon_ = true;
    }
    analysisWake_.notify_one();
    thread_.join();
}

SessionStage::Item& SessionStage::Add() {
    std::vector<Item>& items = filling_->items;
    items.emplace_back();
    return items.back();
}

void SessionStage::HandOver(EntryPage& entry, bool key, double kiloBytes, std::int32_t time) {
    Item& item = Add();
    item.entry = &entry;
    item.time = time;
    item.kiloBytes = kiloBytes;
    item.key = key;
    item.alphanumericCookie = reader_.AlphanumericCookie();
    const LogHit& h = reader_.Hit();
    std::string& bytes = filling_->bytes;
    const auto put = [&item, &bytes](Text text, std::string_view value) {
        item.text[text] = static_cast<std::uint32_t>(bytes.size());
        bytes.append(value);
    };
    put(kReferrer, h.referrer);
    put(kUrl, h.url);
    put(kVirtualHost, h.virtualHost);
    put(kUserName, h.userName);
    put(kStatus, h.status);
    put(kIdentityCookie, h.identityCookie);
    put(kSessionCookie, h.sessionCookie);
    put(kClientAddress, h.clientAddress);
    put(kUserAgent, h.userAgent);
    // Only a tracking image reads its own url, and only a 404 answer its line.
    put(kTrackingImageUrl, h.trackingImage ? std::string_view(h.trackingImageUrl) : std::string_view());
    put(kLineText,
        ClickPathSession::StatusNumber(h.status) == 404 ? std::string_view(h.lineText) : std::string_view());
    item.text[kTexts] = static_cast<std::uint32_t>(bytes.size());
    CopyHitValues(h, item);
    item.year = h.dateTime.tm_year;
    item.month = h.dateTime.tm_mon;
    item.day = h.dateTime.tm_mday;
    recordHanded_ = true;
}

void SessionStage::RecordDone(std::int32_t time) {
    if (recordHanded_) {
        filling_->items.back().trim = true;
        recordHanded_ = false;
    } else {
        Item& item = Add();
        item.time = time;
        item.trim = true;
    }
    if (filling_->items.size() >= kBatchRecords) Send();
    if (failed_) std::rethrow_exception(failure_);
}

void SessionStage::Send() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!failure_) {
            full_.push_back(filling_);
            filling_ = nullptr;
            if (analysisWaits_ && full_.size() >= kWakeAnalysis) analysisWake_.notify_one();
            if (free_.empty()) {
                // Woken once half the batches are free, not for each (a wake-up costs more
                // than a batch's records).
                readerWaits_ = true;
                readerWake_.wait(lock, [this] { return free_.size() >= kBatches / 2 || failure_; });
                readerWaits_ = false;
            }
            if (!free_.empty()) {
                filling_ = free_.back();
                free_.pop_back();
            }
        }
        // The thread has stopped for good: every batch is the scan thread's again.
        if (failure_) {
            failed_ = true;
            filling_ = batches_.front().get();
        }
    }
    filling_->items.clear();
    filling_->bytes.clear();
}

void SessionStage::Finish(DataLog& reader) {
    if (!filling_->items.empty() && !failed_) Send();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finish_ = true;
    }
    analysisWake_.notify_one();
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    reader.cookieWork1 = view_.cookieWork1;
    reader.cookieWork2 = view_.cookieWork2;
}

void SessionStage::Run() {
    const ThreadTime time;
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (full_.empty() && !finish_ && !abandon_) {
                analysisWaits_ = true;
                analysisWake_.wait(lock,
                                   [this] { return abandon_ || finish_ || full_.size() >= kWakeAnalysis; });
                analysisWaits_ = false;
            }
            if (abandon_ || full_.empty()) return;
            batch = full_.front();
            full_.pop_front();
        }
        try {
            Analyse(*batch);
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
            }
            readerWake_.notify_one();
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(batch);
        if (readerWaits_ && free_.size() >= kBatches / 2) readerWake_.notify_one();
    }
}

void SessionStage::AnalyseOne(EntryPage& entry, DataLog& hits, bool key, double kiloBytes,
                              std::int32_t time) {
    entry.AnalyseHandedHit(hits, key, kiloBytes, time);
}

void SessionStage::Analyse(Batch& batch) {
    const std::string_view bytes = batch.bytes;
    for (const Item& item : batch.items) {
        if (EntryPage* entry = item.entry) {
            const auto text = [&item, bytes](Text t) {
                return bytes.substr(item.text[t], item.text[t + 1] - item.text[t]);
            };
            LogHit& h = view_.MutableHit();
            h.referrer.assign(text(kReferrer));
            h.url.assign(text(kUrl));
            h.virtualHost.assign(text(kVirtualHost));
            h.userName.assign(text(kUserName));
            h.status.assign(text(kStatus));
            // A text the analysis will not read stays empty rather than being copied: the
            // session has most of them from its first hits.
            const std::string_view agent = text(kUserAgent);
            const ClickPathSession* session = entry->GetSession();
            const ClickPathSession::TextsRead read =
                session ? session->TextsReadBy(agent.size()) : ClickPathSession::TextsRead{};
            const auto copy = [](std::string& to, bool wanted, std::string_view from) {
                if (wanted)
                    to.assign(from);
                else
                    to.clear();
            };
            copy(h.identityCookie, read.identityCookie, text(kIdentityCookie));
            copy(h.sessionCookie, read.sessionCookie, text(kSessionCookie));
            copy(h.clientAddress, read.clientAddress, text(kClientAddress));
            copy(h.userAgent, read.userAgent, agent);
            h.trackingImageUrl.assign(text(kTrackingImageUrl));
            h.lineText.assign(text(kLineText));
            CopyHitValues(item, h);
            h.dateTime.tm_year = item.year;
            h.dateTime.tm_mon = item.month;
            h.dateTime.tm_mday = item.day;
            view_.SetAlphanumericCookie(item.alphanumericCookie);
            if (static_cast<std::size_t>(entry->GetEntryIndex()) == entries_.size())
                entries_.push_back(entry);
            AnalyseOne(*entry, view_, item.key, item.kiloBytes, item.time);
        }
        if (item.trim) closer_.Advance(entries_, item.time, timeout_);
    }
}

} // namespace quarn
