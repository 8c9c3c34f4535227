// The click-path store of a pass: one CLPATH_MASTER row per session, the click-trail rows of
// CLPATH_DETAIL, the sessions' file hits, the identities numbered in this pass, the lookup
// tables and the session counter.
#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>

#include "platform/Bytes.h"
#include "reports/AheadTasks.h"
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
constexpr int kMaxTrailDepth = 500;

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
    if (s.FirstReferrer().find(".google.") != std::string_view::npos) f |= 1024;
    if (s.doubleClickMarker) f |= 2048;
    if (!s.spider && s.IsRobotByBehaviour()) f |= 4096;
    if (s.nextSessionOfAddress != -1) f |= 8192;
    if (s.recentVisit) f |= kContinuedVisitFlag;
    return static_cast<std::int16_t>(f);
}

bool HasCookie(const ClickPathSession& s) {
    return s.cookieRecorded && !s.IdentityCookie().empty() && s.IdentityCookie() != "-";
}

// The number of the session's identity cookie, cut to its stored width first (the next run
// reads the cut value back); a cookie numbered here for the first time joins newCookies.
std::int32_t NumberCookie(CookieManager& cookies, const ClickPathSession& s,
                          std::vector<std::string>& newCookies) {
    TextDictionary& numbered = cookies.NumberedCookies();
    const std::string_view text = StoredIdentityText(s.IdentityCookie());
    std::int32_t number = numbered.Find(text);
    if (number < 0) {
        number = numbered.Number(text);
        newCookies.emplace_back(text);
    }
    return number;
}

} // namespace

namespace {

// The detail rows and pages left of one stretch of sessions, written in session order.
struct TrailState {
    std::int32_t session = 0;
    std::int32_t nextSubId = 1;
    std::int32_t firstKnown = -1;
    std::int32_t day = -1;
    bool fromCache = false;
    int depth = 0;
    // PRIMARY_KEY is set when the rows of all stretches are stored, in their order.
    std::vector<std::array<unsigned char, kDetailRecord>> rows;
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
        std::array<unsigned char, kDetailRecord> r{};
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
        st.rows.push_back(r);
        if (n.firstChild >= 0)
            WriteTrailDetails(st, subId, trail, n.firstChild, last ? nextPage : trail[n.nextSibling].pageId,
                              firstOfRootList && last && nextPage == -1);
    }
}

// A session whose click trail (or, for a spider without a landing referrer, whose page list) is
// written, with what its trail tells its master row.
struct WrittenTrail {
    ClickPathSession* session = nullptr;
    std::int32_t number = 0;
    bool flat = false;
    std::int32_t firstKnown = -1;
    bool fromCache = false;
    // What the master row reads from the session alone, gathered beside the other stretches;
    // what numbers texts (the IPv6 address, the referrer's host) is numbered in session order.
    std::uint32_t ip = 0;
    std::string ipv6;
    std::int16_t pages = 0;
    std::int16_t flags = 0;
    int os = 0;
    bool external = false;
    std::string referrerHost;
};

// How the master rows' referrer host is found (no host is looked for without a short-referrer table).
struct ReferrerHostRule {
    bool wanted = false;
    std::string_view siteDomain;
    bool subDomain = false;
};

void GatherMasterValues(WrittenTrail& t, const ReferrerHostRule& rule) {
    ClickPathSession& s = *t.session;
    bool ok = false;
    t.ip = ParseIpAddress(s.ClientAddress(), ok, t.ipv6);
    t.pages = static_cast<std::int16_t>(std::min<std::int32_t>(s.GetNetHitCount(), INT16_MAX));
    t.flags = SessionFlags(s, !t.ipv6.empty());
    if (rule.wanted) {
        const std::string_view ref = s.FirstReferrer() == "-" ? s.FirstExternalReferrer() : s.FirstReferrer();
        t.external = ShortReferrerHost(ref, rule.siteDomain, rule.subDomain, t.referrerHost);
    }
    t.os = s.GetOsCode();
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
            std::array<unsigned char, kDetailRecord> r{};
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
            st.rows.push_back(r);
        }
    } else {
        WriteTrailDetails(st, -1, s.ClickTrail(), s.ClickTrail().FirstRoot(), -1, true);
        s.ReleaseClickTrail();
    }
    t.firstKnown = st.firstKnown;
    t.fromCache = st.fromCache;
}

// The detail rows of every session, in stretches of about equal page views on up to `threads`
// threads (the trails are built already: writing them reads each session's own trail only).
std::vector<TrailState> WriteSessionTrails(std::vector<WrittenTrail>& trails, int threads,
                                           const ReferrerHostRule& rule) {
    std::vector<std::size_t> views;
    views.reserve(trails.size());
    for (const WrittenTrail& t : trails)
        views.push_back(t.session->PageHits().size());
    const std::vector<std::size_t> ends = StretchEnds(views, threads);
    std::vector<TrailState> states(ends.size());
    RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
        TrailState& st = states[k];
        // A trail has at most two nodes per page view: room for them (and as many pages left)
        // at once spares copying the lists as they grow.
        std::size_t stretchViews = 0;
        for (std::size_t i = begin; i < end; ++i)
            stretchViews += views[i];
        st.rows.reserve(2 * stretchViews);
        st.outbounds.reserve(2 * stretchViews);
        for (std::size_t i = begin; i < end; ++i) {
            WriteSessionTrail(st, trails[i]);
            GatherMasterValues(trails[i], rule);
        }
    });
    return states;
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
        if (setup_.cookies && HasCookie(*s)) v.cookie = NumberCookie(*setup_.cookies, *s, newCookies);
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
    // The robots' files are replaced on a thread of their own (each replacement waits for the
    // disk), done before the store is written.
    std::future<void> robotFiles;
    {
        std::vector<RobotCandidate> candidates;
        candidates.reserve(static_cast<std::size_t>(std::max(0, lastIndex + 1)));
        for (std::int32_t i = 0; i <= lastIndex; ++i) {
            ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
            if (!s) continue;
            RobotCandidate c;
            c.visitNumber = SessionNumber(i);
            c.clientAddress = s->ClientAddress();
            c.userAgent = std::string(s->LongestUserAgent().empty() ? s->UserAgent() : s->LongestUserAgent());
            c.spider = s->spider;
            c.robotByBehaviour = !s->spider && s->IsRobotByBehaviour();
            candidates.push_back(std::move(c));
        }
        const auto sessions = std::make_shared<const std::vector<RobotCandidate>>(std::move(candidates));
        const auto detect = [sessions, folder = path.parent_path()] {
            RobotDetection robots(*sessions, folder);
        };
        try {
            robotFiles = std::async(std::launch::async, detect);
        } catch (const std::system_error&) {
            detect();
        }
    }

    // The trails are built in session order first (building one may number texts), then written
    // beside one another; what a written trail tells its master row is kept per session.
    std::vector<WrittenTrail> trails;
    trails.reserve(static_cast<std::size_t>(std::max(0, lastIndex + 1)));
    std::vector<std::int32_t> trailOf(static_cast<std::size_t>(std::max(0, lastIndex + 1)), -1);
    for (std::int32_t i = 0; i <= lastIndex; ++i) {
        ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
        if (!s || FilteredOut(*s)) continue;
        const bool flat = s->spider && s->LandingReferrer().size() < 2;
        if (!flat) s->BuildClickTrail();
        trailOf[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(trails.size());
        WrittenTrail& t = trails.emplace_back();
        t.session = s;
        t.number = SessionNumber(i);
        t.flat = flat;
    }
    ReferrerHostRule hostRule;
    hostRule.wanted = setup_.cookies != nullptr;
    hostRule.siteDomain = setup_.siteDomain;
    hostRule.subDomain = setup_.subDomain;
    std::vector<TrailState> written =
        WriteSessionTrails(trails, ReportThreadsFor(setup_.reportThreads), hostRule);

    IPV6sorter ipv6(setup_.ipv6Folder.empty() ? resultStorePath_.parent_path() : setup_.ipv6Folder);
    // The master rows side by side in one block, made to size at once (each row sets all its bytes).
    const std::unique_ptr<unsigned char[]> masters(new unsigned char[trails.size() * kMasterRecord]);
    std::size_t masterCount = 0;
    std::vector<std::vector<unsigned char>> filesRows;
    std::vector<unsigned char> filesRow;
    std::int32_t filesInRow = 0;
    auto closeFilesRow = [&] {
        if (filesInRow == 0) return;
        le::PutI32(filesRow.data() + 4, filesInRow);
        filesRows.push_back(filesRow);
        filesInRow = 0;
    };
    for (std::int32_t i = 0; i <= lastIndex; ++i) {
        ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
        if (!s) continue;
        MasterValues v;
        v.phrase = s->searchPhraseNumber;
        v.wordSet = s->wordSetNumber;
        if (setup_.cookies && HasCookie(*s)) v.cookie = NumberCookie(*setup_.cookies, *s, newCookies);
        if (trailOf[static_cast<std::size_t>(i)] < 0) continue; // filtered out
        WrittenTrail& trail = trails[static_cast<std::size_t>(trailOf[static_cast<std::size_t>(i)])];
        if (s->HasIdentityText()) {
            const std::string_view name = StoredIdentityText(s->UserName());
            v.user = users.Find(name);
            if (v.user < 0) {
                v.user = users.Number(name);
                newUsers.emplace_back(name);
            }
        }
        v.session = trail.number;
        const bool flat = trail.flat;
        const auto& fileHits = s->FileHits();
        if (!fileHits.empty()) {
            v.firstFile = filePosition;
            for (const SessionPageHit& h : fileHits) {
                if (filesInRow == 0) {
                    filesRow.assign(static_cast<std::size_t>(filesSize), 0);
                    le::PutI32(filesRow.data(), filesKey++);
                }
                unsigned char* e = filesRow.data() + 8 + kFileEntry * filesInRow;
                le::PutI32(e, h.time);
                le::PutI32(e + 4, h.pageId);
                le::PutI16(e + 8, static_cast<std::int16_t>(h.status));
                le::PutF32(e + 10, h.kiloBytes);
                ++filePosition;
                if (++filesInRow == kFilesPerRow) closeFilesRow();
            }
            v.lastFile = filePosition;
        }
        if (flat || trail.firstKnown == -1 || (s->firstHitTime > 0 && s->firstHitTime < trail.firstKnown))
            v.firstDate = s->firstHitTime == 0 ? -1 : s->firstHitTime;
        else
            v.firstDate = trail.firstKnown;
        v.ip = static_cast<std::int32_t>(trail.ip);
        if (!trail.ipv6.empty()) v.ip = static_cast<std::int32_t>(ipv6.GetOrAddNumber(trail.ipv6));
        v.pages = trail.pages;
        int flags = static_cast<std::uint16_t>(trail.flags);
        if (trail.fromCache) flags |= 16;
        if (!flat) flags |= 32 * std::clamp<int>(s->repeatedReferrerCount, 0, 15);
        v.flags = static_cast<std::int16_t>(flags);
        if (setup_.cookies && trail.external)
            v.extref = setup_.cookies->ShortReferers().Number(trail.referrerHost);
        v.hits = s->hitCount;
        v.files = static_cast<std::int32_t>(fileHits.size());
        v.os = trail.os;
        v.tin = (v.firstDate > 0 && s->lastHitTime > 0) ? s->lastHitTime - v.firstDate : -1;
        PutMasterRow(masters.get() + kMasterRecord * masterCount++, masterKey++, v);
    }
    closeFilesRow();
    // The outbound history is counted beside the store writes when the run allows a thread.
    const auto countOutbounds = [this, &written] {
        for (TrailState& st : written)
            AddPageDayKeys(st.outbounds, pageOutbounds_);
    };
    std::future<void> outboundsDone;
    if (ReportThreadsFor(setup_.reportThreads) >= 2) {
        try {
            outboundsDone = std::async(std::launch::async, countOutbounds);
        } catch (const std::system_error&) {
        }
    }
    if (!outboundsDone.valid()) countOutbounds();

    if (robotFiles.valid()) robotFiles.get();

    auto insert = [&](const char* table, auto& rows, int size) {
        std::vector<const unsigned char*> ptrs;
        for (const auto& r : rows)
            ptrs.push_back(r.data());
        if (!ptrs.empty() && store.insertRecords(path, table, ptrs, size) != 0)
            throw QuarnError(std::string("The rows of ") + table + " could not be written");
    };
    {
        // The rows of all stretches in session order, numbered in that order.
        std::vector<const unsigned char*> ptrs;
        for (TrailState& st : written) {
            for (auto& r : st.rows) {
                le::PutI32(r.data(), detailKey++);
                ptrs.push_back(r.data());
            }
        }
        if (!ptrs.empty() && store.insertRecords(path, kClickPathDetailTable, ptrs, detailSize) != 0)
            throw QuarnError(std::string("The rows of ") + kClickPathDetailTable + " could not be written");
    }
    {
        std::vector<const unsigned char*> ptrs(masterCount);
        for (std::size_t k = 0; k < masterCount; ++k)
            ptrs[k] = masters.get() + kMasterRecord * k;
        if (!ptrs.empty() && store.insertRecords(path, kClickPathMasterTable, ptrs, masterSize) != 0)
            throw QuarnError(std::string("The rows of ") + kClickPathMasterTable + " could not be written");
    }
    insert(kFilesListTable, filesRows, filesSize);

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
    if (outboundsDone.valid()) outboundsDone.get();
    // Half a million sessions' rows and texts are freed beside the next reports.
    struct Written {
        std::vector<WrittenTrail> trails;
        std::vector<TrailState> states;
    };
    auto held = std::make_shared<Written>(Written{std::move(trails), std::move(written)});
    ReleaseLater([held]() mutable { held.reset(); });
    clickPathWritten_ = true;
}

FieldList ClickPathMasterFields(std::size_t count) {
    FieldList fields = AllMasterFields();
    if (count < fields.size()) fields.resize(count);
    return fields;
}

} // namespace quarn
