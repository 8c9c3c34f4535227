// The click-path store of a pass: one CLPATH_MASTER row per session, the click-trail rows of
// CLPATH_DETAIL, the sessions' file hits, the identities numbered in this pass, the lookup
// tables and the session counter.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/AheadTasks.h"
#include "reports/ClickPathRows.h"
#include "reports/GlobalReports.h"
#include "reports/PageHistory.h"
#include "reports/ResultTables.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ScanTables.h"
#include "store/LookupCaches.h"
#include "util/ClientAddress.h"
#include "util/IPV6sorter.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/IdentityQueries.h"
#include "visitors/RobotDetection.h"
#include "visitors/RunDictionaryLoads.h"

namespace quarn {

namespace {

constexpr int kMasterRecord = 82;
constexpr int kDetailRecord = 40;
constexpr int kFileEntry = 14;
constexpr int kFilesPerRow = 2335;
constexpr int kFilesField = 32694;

constexpr LookupTableLayout kCookiesLayout{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};

FieldList AllMasterFields() {
    auto i = [](const char* n) { return FieldDescriptor(FT_NUMERIC, 4, n); };
    auto s = [](const char* n) { return FieldDescriptor(FT_NUMERIC_SHORT, 2, n); };
    return {PrimaryKeyField(),
            i("SESSION"),
            i("USER_ID"),
            i("COOKIE_NUM"),
            i("REGUSER_NUM"),
            i("IP"),
            i("FIRST_FILE_POSITION"),
            i("LAST_FILE_POSITION"),
            i("FIRST_DATE"),
            s("NB_PAGES"),
            s("IS_SPIDER"),
            s("ENGINE"),
            i("KEYWORDS_PHRASE"),
            i("KEYWORDS_WORDSET"),
            i("LANDING_PAGE"),
            i("EXTREF_SHORT"),
            i("EXTREF_SHORT2"),
            i("REVENUE_FROM_VARS_IN_URL"),
            i("NB_HITS"),
            i("NB_HITS_FILES"),
            i("FILLER_OS"),
            i("FILLER_TIN")};
}

FieldList DetailFields() {
    auto i = [](const char* n) { return FieldDescriptor(FT_NUMERIC, 4, n); };
    auto s = [](const char* n) { return FieldDescriptor(FT_NUMERIC_SHORT, 2, n); };
    return {PrimaryKeyField(), i("SESSION"), i("SUB_ID"), i("PARENT"),   i("URL_ID"),      i("TIME_IN"),
            i("TIME_OUT"),     s("EXT"),     s("CODE"),   i("QUERY_ID"), i("SHORT_REF_ID")};
}

FieldList FilesFields() { return {PrimaryKeyField(), FieldDescriptor(FT_TEXT, kFilesField, "IDS")}; }

// Creates the table when missing; otherwise the record size of its stored layout.
int EnsureLayout(DBInterface& store, const StorePath& path, const char* table, const FieldList& fields) {
    int size = 0;
    for (std::size_t k = 1; k < fields.size(); ++k)
        size += fields[k].StoredWidth();
    size += 4;
    if (!StoreHasTable(store, path, table)) return store.createTable(path, table, fields) == 0 ? size : -1;
    FieldList stored;
    if (store.getFieldsFromTable(path, table, stored) != 0) return -1;
    if (std::string_view(table) != kClickPathMasterTable) return size;
    // Older stores keep their shorter rows; the newer fields are never added to them.
    const std::size_t n = stored.size();
    return n < 20 ? 70 : n == 20 ? 74 : n == 21 ? 78 : kMasterRecord;
}

std::int32_t NextKey(DBInterface& store, const StorePath& path, const char* table) {
    DBResultSet last(4);
    if (store.getLastRecord(path, table, last) != 1 || !last.moveFirst()) return 1;
    return le::GetI32(last.getCurrentRecord()) + 1;
}

std::int32_t DayOf(std::int32_t t) { return t <= 0 ? -1 : t - t % 86400; }

struct MasterValues {
    std::int32_t session = 0, cookie = 0, user = 0, ip = 0, firstFile = -1, lastFile = -1, firstDate = -1;
    std::int16_t pages = 0, flags = 0;
    std::int32_t phrase = -1, wordSet = -1, extref = -1, extref2 = -1, hits = 0, files = 0, os = 0, tin = -1;
};

void PutMasterRow(unsigned char* p, std::int32_t key, const MasterValues& v) {
    le::PutI32(p + 0, key);
    le::PutI32(p + 4, v.session);
    le::PutI32(p + 8, 0);
    le::PutI32(p + 12, v.cookie);
    le::PutI32(p + 16, v.user);
    le::PutI32(p + 20, v.ip);
    le::PutI32(p + 24, v.firstFile);
    le::PutI32(p + 28, v.lastFile);
    le::PutI32(p + 32, v.firstDate);
    le::PutI16(p + 36, v.pages);
    le::PutI16(p + 38, v.flags);
    le::PutI16(p + 40, -1);
    le::PutI32(p + 42, v.phrase);
    le::PutI32(p + 46, v.wordSet);
    le::PutI32(p + 50, -1);
    le::PutI32(p + 54, v.extref);
    le::PutI32(p + 58, v.extref2);
    le::PutI32(p + 62, v.extref2);
    le::PutI32(p + 66, v.hits);
    le::PutI32(p + 70, v.files);
    le::PutI32(p + 74, v.os);
    le::PutI32(p + 78, v.tin);
}

std::vector<unsigned char> MasterRow(std::int32_t key, const MasterValues& v) {
    std::vector<unsigned char> r(kMasterRecord, 0);
    PutMasterRow(r.data(), key, v);
    return r;
}

std::int16_t SessionFlags(ClickPathSession& s, bool ipv6) {
    int f = 0;
    if (s.spider) f |= 1;
    if (s.IsReturningVisitor()) f |= 2;
    if (ipv6) f |= 512;
    // memmem looks for the whole text; find steps through every '.' of a long referrer.
    const std::string_view referrer = s.FirstReferrer();
    if (memmem(referrer.data(), referrer.size(), ".google.", 8) != nullptr) f |= 1024;
    if (s.doubleClickMarker) f |= 2048;
    if (!s.spider && s.IsRobotByBehaviour()) f |= 4096;
    if (s.nextSessionOfAddress != -1) f |= 8192;
    if (s.recentVisit) f |= kContinuedVisitFlag;
    return static_cast<std::int16_t>(f);
}

bool HasCookie(const ClickPathSession& s) {
    return s.cookieRecorded && !s.IdentityCookie().empty() && s.IdentityCookie() != "-";
}

// The number of a text (an identity cut to its stored width: the next run reads the cut value
// back); a text numbered here for the first time joins added, to be stored with the pass.
std::int32_t NumberStoredText(TextDictionary& numbered, std::string_view text,
                              std::vector<std::string>& added) {
    std::int32_t number = numbered.Find(text);
    if (number < 0) {
        number = numbered.Number(text);
        added.emplace_back(text);
    }
    return number;
}

} // namespace

namespace {

using DetailRow = std::array<unsigned char, kDetailRecord>;

// The detail rows and pages left of a batch of sessions, written in session order.
struct TrailState {
    std::int32_t session = 0;
    std::int32_t nextSubId = 1;
    std::int32_t firstKnown = -1;
    std::int32_t day = -1;
    bool fromCache = false;
    int depth = 0;
    // PRIMARY_KEY is set when the rows are stored, in their order.
    std::vector<DetailRow> rows;
    // Each page left (page, day, the page gone to), added to the outbound history at the end.
    std::vector<PageDayKey> outbounds;
};

void WriteTrailDetails(TrailState& st, std::int32_t parent, const SessionTrail& trail, std::int32_t first,
                       std::int32_t nextPage, bool firstOfRootList) {
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(++x) {}
        ~Depth() { --d; }
    } depth(st.depth);
    if (st.depth > kMaxTrailDepth) return;
    for (std::int32_t at = first; at >= 0; at = trail[at].nextSibling) {
        const TrailNode& n = trail[at];
        const bool last = n.nextSibling < 0;
        // Made in its place: a row built aside is taken apart byte by byte and put together again.
        unsigned char* r = st.rows.emplace_back().data();
        const std::int32_t subId = st.nextSubId++;
        le::PutI32(&r[4], st.session);
        le::PutI32(&r[8], subId);
        le::PutI32(&r[12], parent);
        le::PutI32(&r[16], n.pageId);
        le::PutI32(&r[20], n.timeIn);
        le::PutI32(&r[24], n.timeOut);
        if (n.timeIn != -1) {
            // The pages left to: the children, then the next page of the list, -2 for the page
            // after the list, -1 for none.
            const auto leave = [&](std::int32_t key) { st.outbounds.push_back({n.pageId, st.day, key}); };
            for (std::int32_t c = n.firstChild; c >= 0; c = trail[c].nextSibling)
                leave(trail[c].pageId);
            if (!last)
                leave(trail[n.nextSibling].pageId);
            else if (nextPage != -1)
                leave(-2);
            else if (n.firstChild < 0)
                leave(-1);
            if (st.firstKnown == -1) st.firstKnown = n.timeIn;
        }
        int ext = n.fromReferrer ? 1 : (n.timeIn == -1 ? 2 : 0);
        if (n.cached && ext != 2) ext += 2;
        if (at == first && firstOfRootList && (ext & 2)) st.fromCache = true;
        if (n.headMethod) ext += 4;
        if (n.postMethod) ext += 8;
        le::PutI16(&r[28], static_cast<std::int16_t>(ext));
        le::PutI16(&r[30], n.code);
        le::PutI32(&r[32], n.queryId);
        le::PutI32(&r[36], n.shortRefId);
        if (n.firstChild >= 0)
            WriteTrailDetails(st, subId, trail, n.firstChild, last ? nextPage : trail[n.nextSibling].pageId,
                              firstOfRootList && last && nextPage == -1);
    }
}

// A session of the pass as the click path writes it: its click trail (or, for a spider without a
// landing referrer, its page list), what its trail and the session tell its master row, and the
// numbers given to its texts.
struct WrittenTrail {
    ClickPathSession* session = nullptr;
    std::int32_t number = 0;
    // A filtered-out session numbers its cookie only: it has no trail and no master row.
    bool filtered = false;
    bool flat = false;
    // The trail is still to be built (building numbers texts: in session order).
    bool build = false;
    // The trail went once its stays were added (its rows counted): built again quietly where
    // its rows are written.
    bool rebuild = false;
    // Its robot checks are still to be made (they may number texts: in session order).
    bool unsettled = false;
    bool gathered = false;       // its master values are read
    std::size_t rows = 0;        // its detail rows
    std::int32_t candidate = -1; // its place among the robot candidates while still unsettled
    std::int32_t fileCount = 0;
    std::int32_t firstFile = 0; // the position of its first file hit in this pass
    std::int32_t firstKnown = -1;
    bool fromCache = false;
    // What the master row reads from the session alone, gathered beside the other stretches;
    // what numbers texts (identities, the IPv6 address, the referrer's host) is numbered in
    // session order.
    std::uint32_t ip = 0;
    std::string ipv6;
    std::int16_t pages = 0;
    std::int16_t flags = 0;
    int os = 0;
    bool external = false;
    std::string referrerHost;
    bool hasCookie = false;
    bool hasUser = false;
    std::string_view cookie, user; // as stored (cut to their width)
    std::int32_t phrase = -1, wordSet = -1, firstHit = 0, lastHit = 0, hits = 0, repeated = 0;
    // Numbered in session order.
    std::int32_t cookieNumber = 0, userNumber = 0, ipNumber = 0, extref = -1;
};

// How the master rows' referrer host is found (no host is looked for without a short-referrer table).
struct ReferrerHostRule {
    bool wanted = false;
    std::string_view siteDomain;
    bool subDomain = false;
};

void GatherMasterValues(WrittenTrail& t, const ReferrerHostRule& rule) {
    ClickPathSession& s = *t.session;
    t.hasCookie = HasCookie(s);
    if (t.hasCookie) t.cookie = StoredIdentityText(s.IdentityCookie());
    if (t.filtered) return;
    bool ok = false;
    t.ip = ParseIpAddress(s.ClientAddress(), ok, t.ipv6);
    t.pages = static_cast<std::int16_t>(std::min<std::int32_t>(s.GetNetHitCount(), INT16_MAX));
    t.flags = SessionFlags(s, !t.ipv6.empty());
    if (rule.wanted) {
        const std::string_view ref = s.FirstReferrer() == "-" ? s.FirstExternalReferrer() : s.FirstReferrer();
        t.external = ShortReferrerHost(ref, rule.siteDomain, rule.subDomain, t.referrerHost);
    }
    t.os = s.GetOsCode();
    t.hasUser = s.HasIdentityText();
    if (t.hasUser) t.user = StoredIdentityText(s.UserName());
    t.phrase = s.searchPhraseNumber;
    t.wordSet = s.wordSetNumber;
    t.firstHit = s.firstHitTime;
    t.lastHit = s.lastHitTime;
    t.hits = s.hitCount;
    t.repeated = s.repeatedReferrerCount;
}

// The detail rows of one session; its trail goes once written (the click path reads it last).
void WriteSessionTrail(TrailState& st, WrittenTrail& t) {
    ClickPathSession& s = *t.session;
    st.session = t.number;
    st.nextSubId = 1;
    st.firstKnown = -1;
    st.fromCache = false;
    st.day = DayOf(s.firstHitTime);
    if (t.flat) {
        for (const SessionPageHit& h : s.PageHits()) {
            unsigned char* r = st.rows.emplace_back().data();
            le::PutI32(&r[4], st.session);
            le::PutI32(&r[8], st.nextSubId++);
            le::PutI32(&r[12], -1);
            le::PutI32(&r[16], h.pageId);
            le::PutI32(&r[20], h.time);
            if (st.firstKnown == -1) st.firstKnown = h.time;
            le::PutI32(&r[24], h.leaveTime);
            int ext = h.referrerClass == kExternalReferrer ? 1 : (h.time == -1 ? 2 : 0);
            if (h.head) ext += 4;
            le::PutI16(&r[28], static_cast<std::int16_t>(ext));
            le::PutI16(&r[30], static_cast<std::int16_t>(h.status));
            le::PutI32(&r[32], h.queryId);
            le::PutI32(&r[36], -1);
        }
    } else {
        WriteTrailDetails(st, -1, s.ClickTrail(), s.ClickTrail().FirstRoot(), -1, true);
        s.ReleaseClickTrail();
    }
    t.firstKnown = st.firstKnown;
    t.fromCache = st.fromCache;
}

// The file hits of the pass, kFilesPerRow to a row: each session's go at its place in the pass,
// so the rows can be filled beside one another.
struct FileRows {
    std::size_t rowSize = 0;
    std::size_t count = 0; // file hits
    std::vector<unsigned char> rows;

    std::size_t RowCount() const { return (count + kFilesPerRow - 1) / kFilesPerRow; }
    void Put(std::size_t at, const SessionFileHit& h) {
        unsigned char* e = rows.data() + at / kFilesPerRow * rowSize + 8 + kFileEntry * (at % kFilesPerRow);
        le::PutI32(e, h.time);
        le::PutI32(e + 4, h.pageId);
        le::PutI16(e + 8, static_cast<std::int16_t>(h.status));
        le::PutF32(e + 10, h.kiloBytes);
    }
};

std::size_t DetailRowCount(const WrittenTrail& t) {
    if (t.flat) return t.session->PageHits().size();
    if (t.rebuild) return static_cast<std::size_t>(t.session->ReleasedTrailRows());
    return TrailRowCount(t.session->ClickTrail());
}

// The detail rows of every session in batches of sessions, written on up to `threads` threads
// and taken in session order by the one thread that stores them. A batch's rows are given back
// once taken, and no batch is written more than a few ahead of the one taken, so the rows of the
// whole pass are never held at once (the trails are built already, or were freed with their
// stays: building one again reads its own session and texts numbered before, and writing it its
// own session only). The pages each batch leaves are counted into the outbound history in a few
// groups, in order, on a thread of their own.
class TrailBatches {
  public:
    TrailBatches(const std::vector<WrittenTrail*>& trails, const ReferrerHostRule& rule, FileRows& files,
                 PageHistory& outbounds, int threads)
        : trails_(trails), rule_(rule), files_(files), history_(outbounds) {
        std::vector<std::size_t> rows;
        rows.reserve(trails.size());
        std::size_t total = 0;
        for (const WrittenTrail* t : trails) {
            rows.push_back(t->rows + 1); // a session without rows is read too
            total += t->rows;
        }
        rowCount_ = total;
        // A few batches even for a short pass, so that its sessions are written beside one another.
        ends_ = StretchEnds(rows, static_cast<int>(std::max(kMinBatches, total / kBatchRows)));
        batches_.resize(ends_.size());
        const std::size_t groups = threads >= 2 ? std::min<std::size_t>(kOutboundGroups, ends_.size()) : 1;
        for (std::size_t g = 1; g <= groups; ++g)
            groupEnds_.push_back(ends_.size() * g / groups);
        aside_ = threads >= 2;
        const int workers = std::min<int>(threads - 1, static_cast<int>(ends_.size()) - 1);
        // Room for a few batches per thread ahead of the one stored spares the threads waiting
        // on one another.
        ahead_ = 4 * static_cast<std::size_t>(std::max(workers, 0) + 1);
        // A thread started stops before the error of a later start leaves: a constructor that
        // throws runs no destructor, and a future let go waits for its thread, which would wait
        // for room for ever.
        workers_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
        try {
            for (int w = 0; w < workers; ++w) {
                try {
                    workers_.push_back(std::async(std::launch::async, [this] { Work(); }));
                } catch (const std::system_error&) {
                    break; // the batches no thread takes are written when they are wanted
                }
            }
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TrailBatches() {
        Stop();
        if (counted_.valid()) counted_.wait();
    }
    TrailBatches(const TrailBatches&) = delete;
    TrailBatches& operator=(const TrailBatches&) = delete;

    std::size_t RowCount() const { return rowCount_; }

    // The rows of batch k, written here when no thread has taken it yet; batches are taken in
    // their order, each once.
    const std::vector<DetailRow>& Take(std::size_t k) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (next_ == k) WriteBatch(next_++, lock, takerMemo_);
        changed_.wait(lock, [&] { return batches_[k].ready || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        return batches_[k].rows;
    }
    // Batch k is stored: its rows' room goes to a later batch, its pages left join their group.
    void Taken(std::size_t k) {
        Batch& b = batches_[k];
        group_.push_back(std::move(b.outbounds));
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            b.rows.clear();
            spare_.push_back(std::move(b.rows));
            std::vector<DetailRow>().swap(b.rows);
            ++taken_;
        }
        changed_.notify_all();
        if (k + 1 == groupEnds_[groupAt_]) {
            ++groupAt_;
            CountGroup();
        }
    }
    std::size_t Count() const { return ends_.size(); }
    // The sessions of batch k: [first, second) of the trails.
    std::pair<std::size_t, std::size_t> Sessions(std::size_t k) const {
        return {k == 0 ? 0 : ends_[k - 1], ends_[k]};
    }
    // Once every batch is taken: the threads are gone.
    void Finish() { Stop(); }
    // Once finished: the counting of the outbound history, which may still go on (it adds to
    // the history alone; its error is thrown by the wait for it). Invalid when it is done.
    std::shared_future<void> TakeOutbounds() { return std::exchange(counted_, {}); }

  private:
    static constexpr std::size_t kBatchRows = 8192;
    static constexpr std::size_t kMinBatches = 16;
    static constexpr std::size_t kOutboundGroups = 4;

    struct Batch {
        std::vector<DetailRow> rows;
        std::vector<PageDayKey> outbounds;
        bool ready = false;
    };

    void Work() {
        std::vector<std::int32_t> memo; // referring pages, as the pass's memo would hold them
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || next_ >= ends_.size() || next_ < taken_ + ahead_; });
            if (stop_ || next_ >= ends_.size()) return;
            WriteBatch(next_++, lock, memo);
        }
    }
    // Writes batch k with the lock released; a failure ends every other wait. memo: the writing
    // thread's memo of referring pages, for the trails it builds again.
    void WriteBatch(std::size_t k, std::unique_lock<std::mutex>& lock, std::vector<std::int32_t>& memo) {
        TrailState st;
        if (!spare_.empty()) {
            st.rows = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            const std::size_t begin = k == 0 ? 0 : ends_[k - 1], end = ends_[k];
            std::size_t rows = 0;
            for (std::size_t i = begin; i < end; ++i)
                rows += trails_[i]->rows;
            st.rows.reserve(rows);
            st.outbounds.reserve(rows);
            for (std::size_t i = begin; i < end; ++i) {
                WrittenTrail& t = *trails_[i];
                if (!t.filtered) {
                    // A trail built quietly once reads the same texts again: it builds alike.
                    if (t.rebuild && !t.session->RebuildReleasedTrail(memo))
                        throw QuarnError(std::string("A click trail could not be built again for ") +
                                         kClickPathDetailTable);
                    WriteSessionTrail(st, t);
                    // No more than the room counted for them: the rows after are another's.
                    const std::vector<SessionFileHit>& fileHits = t.session->FileHits();
                    const std::size_t n = std::min(fileHits.size(), static_cast<std::size_t>(t.fileCount));
                    for (std::size_t f = 0; f < n; ++f)
                        files_.Put(static_cast<std::size_t>(t.firstFile) + f, fileHits[f]);
                }
                if (!t.gathered) GatherMasterValues(t, rule_);
            }
            if (st.rows.size() != rows)
                throw QuarnError(std::string("The click trails do not give the rows counted for ") +
                                 kClickPathDetailTable);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            if (!failure_) failure_ = failure;
            stop_ = true;
        } else {
            batches_[k].rows = std::move(st.rows);
            batches_[k].outbounds = std::move(st.outbounds);
            batches_[k].ready = true;
        }
        changed_.notify_all();
    }
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::future<void>& w : workers_)
            if (w.valid()) w.wait();
        workers_.clear();
    }
    // Hands the pages left of the group to the outbound history, after the groups before it.
    void CountGroup() {
        auto parts = std::make_shared<std::vector<std::vector<PageDayKey>>>(std::move(group_));
        group_ = {};
        std::shared_future<void> before = counted_;
        // It outlives the batches: it holds what it reads but the history itself.
        const auto count = [parts, before, history = &history_] {
            // A group that fails still ends only after the ones before it: the end of the last
            // group is then the end of every write to the history, which its readers wait for.
            const struct AfterThoseBefore {
                const std::shared_future<void>& before;
                ~AfterThoseBefore() {
                    if (before.valid()) before.wait();
                }
            } after{before};
            std::size_t n = 0;
            for (const auto& part : *parts)
                n += part.size();
            std::vector<PageDayKey> keys;
            keys.reserve(n);
            for (auto& part : *parts) {
                keys.insert(keys.end(), part.begin(), part.end());
                std::vector<PageDayKey>().swap(part);
            }
            // Counted beside the groups before it: once they are in, only the two are merged.
            PageHistory counted;
            AddPageDayKeys(keys, counted);
            if (before.valid()) before.get();
            history->Add(std::move(counted));
        };
        if (aside_) {
            try {
                counted_ = std::async(std::launch::async, count).share();
                return;
            } catch (const std::system_error&) {
            }
        }
        count();
        counted_ = {};
    }

    const std::vector<WrittenTrail*>& trails_;
    const ReferrerHostRule& rule_;
    FileRows& files_;
    PageHistory& history_;
    std::size_t rowCount_ = 0;
    std::vector<std::size_t> ends_;
    std::vector<Batch> batches_;
    std::vector<std::size_t> groupEnds_;
    std::size_t groupAt_ = 0;
    std::vector<std::vector<PageDayKey>> group_;
    bool aside_ = false;
    std::shared_future<void> counted_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0, taken_ = 0, ahead_ = 1;
    std::vector<std::int32_t> takerMemo_; // the memo of the thread that takes the batches
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::vector<DetailRow>> spare_;
    std::vector<std::future<void>> workers_;
};

// Runs work(k) for every k below count on up to `threads` threads, this one among them, each
// taking the next k left: a thread held up leaves its share to the others.
void RunChunks(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto run = [&] {
        for (std::size_t k; !failed && (k = next++) < count;)
            work(k);
    };
    std::vector<std::future<void>> others;
    std::exception_ptr failure;
    for (int t = 1; t < threads && static_cast<std::size_t>(t) < count; ++t) {
        try {
            others.push_back(std::async(std::launch::async, run));
        } catch (const std::system_error&) {
            break; // the chunks are taken by the threads there are
        }
    }
    try {
        run();
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    for (std::future<void>& f : others) {
        try {
            f.get();
        } catch (...) {
            failed = true;
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Every session of the pass in session order with what can be read of it beside the other
// stretches, and the robot candidates (those of sessions whose robot checks are still to be
// made are filled in by the caller).
struct PassSessions {
    std::vector<WrittenTrail> trails;
    std::vector<RobotCandidate> candidates;
    std::size_t unsettled = 0, builds = 0, fileHits = 0; // sessions still to settle, to build; files
};

RobotCandidate CandidateOf(ClickPathSession& s, std::int32_t number) {
    RobotCandidate c;
    c.visitNumber = number;
    c.clientAddress = s.ClientAddress();
    c.userAgent = std::string(s.LongestUserAgent().empty() ? s.UserAgent() : s.LongestUserAgent());
    c.spider = s.spider;
    c.robotByBehaviour = !s.spider && s.IsRobotByBehaviour();
    return c;
}

} // namespace

void GlobalReports::WriteLookupTables() {
    DBInterface& store = ClickPathStore();
    const StorePath& path = clickPathStorePath_;
    LookupCaches& caches = *setup_.caches;
    std::vector<NumberedText> pages;
    for (const NumberedText& e : caches.pages.EntriesBetween(setup_.watermarks[0]))
        if (!setup_.pageIds || setup_.pageIds->count(e.number)) pages.push_back(e);
    AppendNumberedTexts(store, path, kPagesTable, pages, setup_.watermarks[0] + 1);
    AppendNumberedTexts(store, path, kRefererPagesTable,
                        caches.refererPages.EntriesBetween(setup_.watermarks[2]), setup_.watermarks[2] + 1);
    std::vector<NumberedText> shortRefs;
    if (setup_.cookies) shortRefs = setup_.cookies->ShortReferers().EntriesBetween(setup_.watermarks[3]);
    AppendNumberedTexts(store, path, kShortReferersTable, shortRefs, setup_.watermarks[3] + 1);
    auto queries =
        caches.queries.EntriesBetween(setup_.watermarks[1], static_cast<std::int32_t>(kMaxQueryIds));
    if (!queries.empty()) AppendNumberedTexts(store, path, kQueryExtTable, queries, setup_.watermarks[1] + 1);
}

void GlobalReports::BuildReturningUsers() {
    Progress("Generating Report:Returning Users");
    DBInterface& store = ClickPathStore();
    const StorePath& path = clickPathStorePath_;
    const int masterSize = EnsureLayout(store, path, kClickPathMasterTable, ClickPathMasterFields());
    if (masterSize < 0) throw QuarnError("CLPATH_MASTER cannot be created in " + path.string());
    std::int32_t key = setup_.sessionNumberBase != -1 ? NextKey(store, path, kClickPathMasterTable) : 1;
    if (setup_.cookies) LoadCookieTable(*setup_.cookies, path, store);
    std::vector<std::string> newCookies;
    std::vector<std::vector<unsigned char>> rows;
    // IPv6 visitors get their numbers here too: the unique visitors tell them apart by it.
    IPV6sorter ipv6(setup_.ipv6Folder.empty() ? resultStorePath_.parent_path() : setup_.ipv6Folder);
    const std::int32_t lastIndex = LastEntryIndex();
    for (std::int32_t i = 0; i <= lastIndex; ++i) {
        ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
        if (!s) continue;
        MasterValues v;
        v.phrase = s->searchPhraseNumber;
        v.wordSet = s->wordSetNumber;
        if (setup_.cookies && HasCookie(*s))
            v.cookie = NumberStoredText(setup_.cookies->NumberedCookies(),
                                        StoredIdentityText(s->IdentityCookie()), newCookies);
        if (FilteredOut(*s)) continue;
        v.session = SessionNumber(i);
        bool ok = false;
        std::string v6;
        v.ip = static_cast<std::int32_t>(ParseIpAddress(s->ClientAddress(), ok, v6));
        if (!v6.empty()) v.ip = static_cast<std::int32_t>(ipv6.GetOrAddNumber(v6));
        v.firstDate = s->firstHitTime;
        v.pages = static_cast<std::int16_t>(std::min<std::int32_t>(s->GetNetHitCount(), INT16_MAX));
        v.flags = SessionFlags(*s, !v6.empty());
        if (!setup_.monthlyProject && setup_.cookies)
            v.extref = GetShortReferrerId(s->FirstReferrer(), &setup_.cookies->ShortReferers(),
                                          setup_.siteDomain, setup_.subDomain);
        v.hits = s->hitCount;
        v.files = static_cast<std::int32_t>(s->FileHits().size());
        v.os = s->GetOsCode();
        v.tin = (s->firstHitTime > 0 && s->lastHitTime > 0) ? s->lastHitTime - s->firstHitTime : -1;
        rows.push_back(MasterRow(key++, v));
    }
    ipv6.Flush();
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : rows)
        ptrs.push_back(r.data());
    if (!ptrs.empty()) store.insertRecords(path, kClickPathMasterTable, ptrs, masterSize);
    // The numbers given in this pass are stored too, so that the next pass gives none of them
    // to another value.
    if (setup_.cookies && !newCookies.empty()) {
        std::vector<NumberedText> cookieRows;
        for (const std::string& t : newCookies)
            cookieRows.push_back({setup_.cookies->NumberedCookies().Find(t), t});
        AppendNumberedTexts(store, path, kCookiesLayout, cookieRows, NextKey(store, path, kCookiesTable));
    }
    setup_.sessionNumberBase += lastIndex + 1;
    SaveLastSessionNo(path, store, setup_.sessionNumberBase);
    store.createIndex(path, kClickPathMasterTable, 1, true, false);
}

void GlobalReports::GenerateClickPath() {
    Progress("Generating Report:Click Path");
    WaitForOutbounds();      // a click path before this one adds to the same history
    WaitForHistoryReaders(); // and what reads it ahead is done with it
    DBInterface& store = ClickPathStore();
    const StorePath& path = clickPathStorePath_;
    const int detailSize = EnsureLayout(store, path, kClickPathDetailTable, DetailFields());
    const int filesSize = EnsureLayout(store, path, kFilesListTable, FilesFields());
    const int masterSize = EnsureLayout(store, path, kClickPathMasterTable, ClickPathMasterFields());
    if (detailSize < 0 || filesSize < 0 || masterSize < 0)
        throw QuarnError("The click-path tables cannot be created in " + path.string());

    std::int32_t detailKey = 1, masterKey = 1, filesKey = 1, filePosition = 0;
    if (setup_.sessionNumberBase != -1) {
        detailKey = NextKey(store, path, kClickPathDetailTable);
        masterKey = NextKey(store, path, kClickPathMasterTable);
        DBResultSet files(FilesFields());
        if (store.select(path, kFilesListTable, filesSize, files) >= 0) {
            for (bool ok = files.moveFirst(); ok; ok = files.moveNext()) {
                const unsigned char* rec = files.getCurrentRecord();
                filesKey = le::GetI32(rec) + 1;
                filePosition += std::max(0, le::GetI32(rec + 4));
            }
        }
    }

    // Identities already numbered in the store; this pass numbers the new ones after them.
    if (setup_.cookies) LoadCookieTable(*setup_.cookies, path, store);
    TextDictionary localUsers;
    TextDictionary& users = setup_.users ? setup_.users->UserNumbers() : localUsers;
    if (setup_.users)
        LoadRegisteredUsers(*setup_.users, path, store);
    else if (StoreHasTable(store, path, kRegUsersTable.table))
        LoadRegisteredUsers(path, store, users);
    if (users.NextNumber() < 1) users.SetNextNumber(1);
    std::vector<std::string> newCookies, newUsers;

    const std::int32_t lastIndex = LastEntryIndex();
    const int threads = ReportThreadsFor(setup_.reportThreads);
    // The sessions are read in stretches of the entry table beside one another: their robot
    // candidates and whether their trails are built. Filters may share what they evaluate, so
    // with filters the sessions are read on this thread alone.
    // The sessions stay in the stretch they were read in; trails lists them in session order.
    std::vector<PassSessions> parts;
    std::vector<WrittenTrail*> trails;
    ReferrerHostRule hostRule;
    hostRule.wanted = setup_.cookies != nullptr;
    hostRule.siteDomain = setup_.siteDomain;
    hostRule.subDomain = setup_.subDomain;
    {
        const bool filters = setup_.filters && !setup_.filters->empty();
        const auto entries = static_cast<std::size_t>(std::max(0, lastIndex + 1));
        const std::size_t chunks =
            filters ? 1 : std::clamp<std::size_t>(entries / 1024, 1, 8 * static_cast<std::size_t>(threads));
        parts.resize(chunks);
        RunChunks(chunks, filters ? 1 : threads, [&](std::size_t k) {
            const std::size_t begin = entries * k / chunks, end = entries * (k + 1) / chunks;
            PassSessions& part = parts[k];
            part.trails.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                ClickPathSession* s = entryTable_->GetEntryAt(static_cast<std::int32_t>(i))->GetSession();
                if (!s) continue;
                WrittenTrail& t = part.trails.emplace_back();
                t.session = s;
                t.number = SessionNumber(static_cast<std::int32_t>(i));
                // The robot checks read the session alone once its pages are consolidated. The
                // robots' files name behavioural robots only: no other session is a candidate.
                t.unsettled =
                    !s->spider && !s->proxyOnlyVisitor && !(s->pagesConsolidated && s->behaviourChecked);
                if (t.unsettled) {
                    ++part.unsettled;
                    t.candidate = static_cast<std::int32_t>(part.candidates.size());
                    part.candidates.emplace_back();
                } else if (!s->spider && s->IsRobotByBehaviour()) {
                    part.candidates.push_back(CandidateOf(*s, t.number));
                }
                t.filtered = FilteredOut(*s);
                if (t.filtered) continue;
                t.flat = s->spider && s->LandingReferrer().size() < 2;
                t.rebuild = !t.flat && s->ReleasedTrailRows() >= 0;
                t.build = !t.flat && !s->clickTrailBuilt && !s->proxyOnlyVisitor && !t.rebuild;
                part.builds += t.build;
                if (!t.unsettled && !t.build) t.rows = DetailRowCount(t);
                t.fileCount = static_cast<std::int32_t>(s->FileHits().size());
                part.fileHits += static_cast<std::size_t>(t.fileCount);
                // What the master row reads of a settled session is read here, beside the
                // others; the rest is read once its trail is written, as the trail leaves it.
                if (!t.unsettled && !t.build && (s->pagesConsolidated || s->proxyOnlyVisitor)) {
                    GatherMasterValues(t, hostRule);
                    t.gathered = true;
                }
            }
        });
        std::size_t count = 0;
        for (const PassSessions& part : parts)
            count += part.trails.size();
        trails.reserve(count);
        for (PassSessions& part : parts)
            for (WrittenTrail& t : part.trails)
                trails.push_back(&t);
    }
    // What numbers texts goes in session order: the robot checks first, then the trails (the
    // parts that have none are not read again).
    bool builds = false;
    for (PassSessions& part : parts) {
        builds = builds || part.builds > 0;
        if (part.unsettled == 0) continue;
        for (WrittenTrail& t : part.trails)
            if (t.unsettled)
                part.candidates[static_cast<std::size_t>(t.candidate)] = CandidateOf(*t.session, t.number);
    }
    for (PassSessions& part : parts) {
        if (!builds) break;
        if (part.builds == 0) continue;
        for (WrittenTrail& t : part.trails)
            if (t.build) t.session->BuildClickTrail();
    }
    for (PassSessions& part : parts) {
        if (part.unsettled == 0 && part.builds == 0) continue;
        for (WrittenTrail& t : part.trails)
            if (!t.filtered && (t.unsettled || t.build)) t.rows = DetailRowCount(t);
    }

    // The robots' files are replaced on a thread of their own (each replacement waits for the
    // disk), done before the step ends; the candidates of the stretches are put together there.
    // A file that cannot be replaced keeps its earlier lists, and the step says so.
    std::future<bool> robotFiles;
    bool robotsWritten = true;
    {
        auto lists = std::make_shared<std::vector<std::vector<RobotCandidate>>>();
        for (PassSessions& part : parts)
            lists->push_back(std::move(part.candidates));
        const auto detect = [lists, folder = path.parent_path()] {
            std::vector<RobotCandidate> sessions;
            std::size_t count = 0;
            for (const auto& list : *lists)
                count += list.size();
            sessions.reserve(count);
            for (auto& list : *lists) {
                std::move(list.begin(), list.end(), std::back_inserter(sessions));
                std::vector<RobotCandidate>().swap(list);
            }
            return RobotDetection(sessions, folder).Written();
        };
        try {
            robotFiles = std::async(std::launch::async, detect);
        } catch (const std::system_error&) {
            robotsWritten = detect();
        }
    }

    // Each session's file hits go at their place in the pass, so that the stretches write them.
    FileRows files;
    files.rowSize = static_cast<std::size_t>(filesSize);
    for (PassSessions& part : parts) {
        if (part.fileHits == 0) continue;
        for (WrittenTrail& t : part.trails) {
            if (t.filtered) continue;
            t.firstFile = static_cast<std::int32_t>(files.count);
            files.count += static_cast<std::size_t>(t.fileCount);
        }
    }
    files.rows.assign(files.RowCount() * files.rowSize, 0);

    // The batches are written from here on beside the robots' files and the detail rows' store;
    // each batch's numbers are given as it is taken, in session order.
    TrailBatches batches(trails, hostRule, files, pageOutbounds_, threads);
    IPV6sorter ipv6(setup_.ipv6Folder.empty() ? resultStorePath_.parent_path() : setup_.ipv6Folder);
    std::size_t masterCount = 0;
    const auto number = [&](std::size_t k) {
        const auto [first, end] = batches.Sessions(k);
        for (std::size_t i = first; i < end; ++i) {
            WrittenTrail& t = *trails[i];
            if (setup_.cookies && t.hasCookie)
                t.cookieNumber = NumberStoredText(setup_.cookies->NumberedCookies(), t.cookie, newCookies);
            if (t.filtered) continue;
            ++masterCount;
            if (t.hasUser) t.userNumber = NumberStoredText(users, t.user, newUsers);
            t.ipNumber = static_cast<std::int32_t>(t.ip);
            if (!t.ipv6.empty()) t.ipNumber = static_cast<std::int32_t>(ipv6.GetOrAddNumber(t.ipv6));
            if (setup_.cookies && t.external)
                t.extref = setup_.cookies->ShortReferers().Number(t.referrerHost);
        }
    };
    std::size_t batch = 0;
    {
        // The rows of the batches in session order, numbered in that order as they are stored.
        const std::vector<DetailRow>* rows = nullptr;
        std::size_t next = 0;
        const auto fill = [&](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
            for (std::size_t r = 0; r < n; ++r, ++next, dst += stride) {
                while (!rows || next == rows->size()) {
                    if (rows) batches.Taken(batch++);
                    rows = &batches.Take(batch);
                    number(batch);
                    next = 0;
                }
                std::memcpy(dst, (*rows)[next].data(), kDetailRecord);
                le::PutI32(dst, detailKey + static_cast<std::int32_t>(first + r));
            }
        };
        if (batches.RowCount() > 0 && store.insertRecordRuns(path, kClickPathDetailTable, batches.RowCount(),
                                                             detailSize, fill, true) != 0)
            throw QuarnError(std::string("The rows of ") + kClickPathDetailTable + " could not be written");
        if (rows) batches.Taken(batch++);
    }
    for (; batch < batches.Count(); ++batch) {
        batches.Take(batch);
        number(batch);
        batches.Taken(batch);
    }
    batches.Finish();

    for (std::size_t r = 0; r < files.RowCount(); ++r) {
        unsigned char* row = files.rows.data() + r * files.rowSize;
        le::PutI32(row, filesKey++);
        le::PutI32(row + 4, static_cast<std::int32_t>(
                                std::min<std::size_t>(kFilesPerRow, files.count - r * kFilesPerRow)));
    }
    {
        // Each master row is made in the page it is written with.
        std::size_t next = 0;
        std::int32_t position = filePosition;
        const auto fill = [&](std::size_t, std::size_t n, unsigned char* dst, std::size_t stride) {
            for (std::size_t r = 0; r < n; ++r, ++next, dst += stride) {
                while (trails[next]->filtered)
                    ++next;
                const WrittenTrail& t = *trails[next];
                MasterValues v;
                v.session = t.number;
                v.cookie = t.cookieNumber;
                v.user = t.userNumber;
                v.phrase = t.phrase;
                v.wordSet = t.wordSet;
                if (t.fileCount > 0) {
                    v.firstFile = position;
                    position += t.fileCount;
                    v.lastFile = position;
                }
                if (t.flat || t.firstKnown == -1 || (t.firstHit > 0 && t.firstHit < t.firstKnown))
                    v.firstDate = t.firstHit == 0 ? -1 : t.firstHit;
                else
                    v.firstDate = t.firstKnown;
                v.ip = t.ipNumber;
                v.pages = t.pages;
                int flags = static_cast<std::uint16_t>(t.flags);
                if (t.fromCache) flags |= 16;
                if (!t.flat) flags |= 32 * std::clamp<int>(t.repeated, 0, 15);
                v.flags = static_cast<std::int16_t>(flags);
                v.extref = t.extref;
                v.hits = t.hits;
                v.files = t.fileCount;
                v.os = t.os;
                v.tin = (v.firstDate > 0 && t.lastHit > 0) ? t.lastHit - v.firstDate : -1;
                if (masterSize >= kMasterRecord) {
                    PutMasterRow(dst, masterKey++, v);
                } else {
                    // An older store's shorter rows keep the fields they have.
                    unsigned char row[kMasterRecord];
                    PutMasterRow(row, masterKey++, v);
                    std::memcpy(dst, row, static_cast<std::size_t>(masterSize));
                }
            }
        };
        if (masterCount > 0 &&
            store.insertRecordRuns(path, kClickPathMasterTable, masterCount, masterSize, fill, true) != 0)
            throw QuarnError(std::string("The rows of ") + kClickPathMasterTable + " could not be written");
    }
    if (files.RowCount() > 0 &&
        store.insertRecordBlock(path, kFilesListTable, files.rows.data(), files.RowCount(), filesSize) != 0)
        throw QuarnError(std::string("The rows of ") + kFilesListTable + " could not be written");
    files = FileRows();

    setup_.sessionNumberBase += lastIndex + 1;
    SaveLastSessionNo(path, store, setup_.sessionNumberBase);
    WriteLookupTables();

    auto numbered = [](const std::vector<std::string>& texts, const TextDictionary& dict) {
        std::vector<NumberedText> rows;
        for (const std::string& t : texts)
            rows.push_back({dict.Find(t), t});
        return rows;
    };
    if (setup_.cookies && !newCookies.empty())
        AppendNumberedTexts(store, path, kCookiesLayout,
                            numbered(newCookies, setup_.cookies->NumberedCookies()),
                            NextKey(store, path, kCookiesTable));
    if (!newUsers.empty())
        AppendNumberedTexts(store, path, kRegUsersTable, numbered(newUsers, users),
                            NextKey(store, path, "TABLE_REG_USERS"));

    store.createIndex(path, kClickPathMasterTable, 1, true, false);
    store.createIndex(path, kClickPathDetailTable, 1, true, false);
    const auto folder = DBInterface::indexFolderFor(path);
    // A visitor's other visits are found through COOKIE_NUM once the store has numbered a cookie,
    // in this pass or an earlier one: the index then covers every stored visit.
    setup_.cookieIndexCount =
        setup_.cookies ? static_cast<std::int32_t>(setup_.cookies->NumberedCookies().Size()) : 0;
    if (setup_.cookieIndexCount > 0)
        store.createIndex(path, kClickPathMasterTable, 3, true, false, folder / "CLPATH_MASTERi3");
    if (!users.Empty())
        store.createIndex(path, kClickPathMasterTable, 4, true, false, folder / "CLPATH_MASTERi4");
    ipv6.Flush();
    // The history is read by its own step later: the counting goes on beside the next steps.
    outboundsCounted_ = batches.TakeOutbounds();
    if (outboundsCounting_) outboundsCounting_(*this);
    if (robotFiles.valid()) robotsWritten = robotFiles.get();
    if (!robotsWritten)
        ShowMessage("The robot lists " + std::string(kRobotsFileName) + " and " + kRobotsAgentFileName +
                    " cannot both be written to " + path.parent_path().string() +
                    "; a list that could not be replaced keeps the robots of an earlier run.");
    // A hundred thousand sessions' values and texts are freed beside the next reports.
    struct Written {
        std::vector<PassSessions> parts;
        std::vector<WrittenTrail*> trails;
    };
    auto held = std::make_shared<Written>(Written{std::move(parts), std::move(trails)});
    ReleaseLater([held]() mutable { held.reset(); });
    clickPathWritten_ = true;
}

FieldList ClickPathMasterFields(std::size_t count) {
    FieldList fields = AllMasterFields();
    if (count < fields.size()) fields.resize(count);
    return fields;
}

} // namespace quarn
