#include "scan/ScanTables.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>

#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/input/DataLog.h"

namespace quarn {

namespace {

// The owned lists of a scan tree are made on first use: these take a list that may not exist.
template <class T> void DeleteEach(std::vector<std::unique_ptr<T>>* list) {
    if (!list) return;
    while (!list->empty())
        list->pop_back();
}

template <class T> std::vector<std::unique_ptr<T>> TakeAll(std::vector<std::unique_ptr<T>>* list) {
    return list ? std::move(*list) : std::vector<std::unique_ptr<T>>{};
}

} // namespace

std::int32_t ScanTableContext::RecordTime() const {
    return recordTimeKnown ? recordTime : reader->GetRecordTime();
}

// ---- StringSimpleField --------------------------------------------------------------------------

const FieldLabel* FieldLabel::Of(const std::string& name, const std::string& op) {
    // A program has a handful of distinct labels; a deque keeps their places.
    static std::mutex mutex;
    static std::deque<FieldLabel> labels;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const FieldLabel& label : labels)
        if (label.name == name && label.op == op) return &label;
    const Kind kind = op == "=" ? Kind::KeepOne : op == "+" ? Kind::Append : Kind::Other;
    return &labels.emplace_back(FieldLabel{name, op, kind});
}

StringSimpleField::StringSimpleField(DataLog* const* reader, int fieldType, const std::string& name,
                                     const std::string& op)
    : ScanField(reader, fieldType, FieldLabel::Of(name, op)) {}

StringSimpleField::~StringSimpleField() {
    if (children_)
        while (!children_->fields.empty())
            children_->fields.pop_back();
}

bool StringSimpleField::Process() {
    DataLog* r = reader_ ? *reader_ : nullptr;
    thread_local std::string text;
    text.clear();
    if (!r || !r->GetFieldValue(fieldType_, text)) return false;
    if (Keeps()) {
        if (!text.empty() && (!keepFirst_ || value.empty())) value = text;
    } else if (label_->kind == FieldLabel::Kind::Append) {
        value += text;
    }
    return true;
}

Field* StringSimpleField::CreateChild() {
    auto child = std::unique_ptr<StringSimpleField>(new StringSimpleField(reader_, fieldType_, label_));
    child->SetMode(keepFirst_);
    Kids().fields.push_back(std::move(child));
    return Kids().fields.back().get();
}

StringSimpleField::Children& StringSimpleField::Kids() {
    if (!children_) children_ = std::make_unique<Children>();
    return *children_;
}

const std::multimap<long, std::string>& StringSimpleField::CountChildValues() {
    Children& kids = Kids();
    if (!kids.valueCounts.empty()) return kids.valueCounts;
    std::map<std::string, long> counts;
    for (const auto& child : kids.fields) {
        const std::string_view v = child->GetValue();
        if (!v.empty()) ++counts[std::string(v)];
    }
    for (const auto& [text, count] : counts)
        kids.valueCounts.emplace(count, text);
    return kids.valueCounts;
}

// ---- EntryPage ----------------------------------------------------------------------------------

EntryPage::EntryPage(ScanTableContext& ctx, SpiderCatalog* spiders, int fieldType, const std::string& name,
                     const std::string& op, std::int32_t entryIndex)
    : ScanField(&ctx.reader, fieldType, FieldLabel::Of(name, op)), entryIndex_(entryIndex) {
    if (spiders) L().spiders = spiders;
    if (ctx.sessions) session_ = std::make_unique<ClickPathSession>(*ctx.sessions, spiders, entryIndex_);
}

EntryPage::EntryPage(const EntryPage& root, SpiderCatalog* spiders, std::int32_t entryIndex)
    : ScanField(root.reader_, root.fieldType_, root.label_), entryIndex_(entryIndex) {
    keepFirst_ = root.keepFirst_;
    if (ScanTableContext& ctx = Ctx(); ctx.sessions)
        session_ = std::make_unique<ClickPathSession>(*ctx.sessions, spiders, entryIndex_);
}

EntryPage::~EntryPage() {
    DeleteEntries();
    session_.reset();
    if (lists_)
        for (auto& goal : lists_->goals)
            goal.reset();
}

EntryPage::Lists& EntryPage::L() {
    if (!lists_) lists_ = std::make_unique<Lists>();
    return *lists_;
}

const std::vector<std::unique_ptr<Action>>& EntryPage::GoalClones() const {
    static const std::vector<std::unique_ptr<Action>> none;
    return lists_ ? lists_->goals : none;
}

void EntryPage::DeleteEntries() { DeleteEach(lists_ ? &lists_->entries : nullptr); }

std::vector<std::unique_ptr<EntryPage>> EntryPage::TakeEntries() {
    return TakeAll(lists_ ? &lists_->entries : nullptr);
}

bool EntryPage::ProcessHit() {
    ScanTableContext& ctx = Ctx();
    DataLog* r = ctx.reader;
    if (!r) return false;
    std::int64_t bytes = 0;
    r->GetFieldValue(kHitBytesSent, bytes);
    const double kiloBytes = SaturatedByteCount(bytes) / 1000.0;
    const std::int32_t time = ctx.RecordTime();
    thread_local std::string key;
    bool keyFlag;
    const bool keeps = Keeps();
    if (fieldType_ == kHitPagePath) {
        // The page path is read where the reader keeps it, and copied only where it is read
        // after the analysis (which may classify the url again).
        const std::string& path = r->GetPagePath();
        keyFlag = !path.empty();
        if (keeps && (!keepFirst_ || !session_))
            key.assign(path);
        else
            key.clear();
    } else {
        key.clear();
        keyFlag = r->GetFieldValue(fieldType_, key) && !key.empty();
    }
    // A plain session entry (no goal clones, its first page kept) may leave the analysis to a
    // thread of its own: nothing later on this thread reads what the analysis changes.
    if (ctx.handOver && session_ && !lists_ && keepFirst_ && keeps && fieldType_ == kHitPagePath) {
        ctx.handOver->HandOver(*this, keyFlag, kiloBytes, time);
        return true;
    }
    if (session_) session_->AnalyseHit(*r, keyFlag, kiloBytes, entryIndex_, time);
    if (lists_)
        for (auto& goal : lists_->goals)
            goal->Evaluate();
    if (keeps) {
        if (keepFirst_) {
            if (keyFlag) {
                if (session_)
                    keyed_ = true;
                else if (!lists_ || lists_->text.empty())
                    L().text = key;
            }
        } else if (!key.empty()) {
            L().text = key;
        }
    }
    return true;
}

void EntryPage::AnalyseHandedHit(DataLog& hits, bool key, double kiloBytes, std::int32_t time) {
    session_->AnalyseHit(hits, key, kiloBytes, entryIndex_, time);
    if (key) keyed_ = true;
}

std::string_view EntryPage::EntryText() const {
    if (session_ && keepFirst_ && Keeps()) return keyed_ ? session_->EntryPageText() : std::string_view();
    return lists_ ? std::string_view(lists_->text) : std::string_view();
}

EntryPage* EntryPage::CreateEntry() {
    std::vector<std::unique_ptr<EntryPage>>& entries = L().entries;
    const auto index = static_cast<std::int32_t>(entries.size());
    auto entry = std::unique_ptr<EntryPage>(new EntryPage(*this, lists_->spiders, index));
    const std::vector<std::unique_ptr<Action>>& goals = lists_->goals;
    if (!goals.empty()) {
        entry->L().goals.reserve(goals.size());
        for (const auto& goal : goals)
            entry->AddGoalClone(goal->Clone());
    }
    entries.push_back(std::move(entry));
    return entries.back().get();
}

void EntryPage::AddGoalClone(std::unique_ptr<Action> goal) {
    if (!goal) return;
    goal->SetContext(&Ctx().reader);
    L().goals.push_back(std::move(goal));
}

// ---- SessionCloser --------------------------------------------------------------------------------

void SessionCloser::Push(Due due) {
    heap_.push_back(due);
    std::push_heap(heap_.begin(), heap_.end(), After);
}

template <class EntryAt>
void SessionCloser::Advance(std::int32_t last, EntryAt at, std::int32_t now, std::int32_t timeout) {
    while (queued_ < last) {
        ++queued_;
        if (const ClickPathSession* s = at(queued_)->GetSession())
            Push({static_cast<std::int64_t>(s->lastHitTime) + timeout, queued_});
    }
    while (!heap_.empty() && heap_.front().at < now) {
        const Due due = heap_.front();
        std::pop_heap(heap_.begin(), heap_.end(), After);
        heap_.pop_back();
        ClickPathSession* s = at(due.entry)->GetSession();
        const std::int64_t over = static_cast<std::int64_t>(s->lastHitTime) + timeout;
        if (over >= now)
            Push({over, due.entry});
        else
            s->TrimLists();
    }
}

void SessionCloser::Advance(const EntryPage& root, std::int32_t now, std::int32_t timeout) {
    Advance(
        root.GetLastEntryIndex(), [&root](std::int32_t i) { return root.GetEntryAt(i); }, now, timeout);
}

void SessionCloser::Advance(const std::vector<EntryPage*>& entries, std::int32_t now, std::int32_t timeout) {
    Advance(
        static_cast<std::int32_t>(entries.size()) - 1,
        [&entries](std::int32_t i) { return entries[static_cast<std::size_t>(i)]; }, now, timeout);
}

void SessionCloser::Clear() {
    std::vector<Due>().swap(heap_);
    queued_ = -1;
}

// ---- TableVectorOfFields ------------------------------------------------------------------------

namespace {
const std::vector<ScanField*> kNoFields;
} // namespace

TableVectorOfFields::TableVectorOfFields(ScanTableContext& ctx, int keyFieldType, bool sessionMode)
    : Table(nullptr, keyFieldType, sessionMode, true), ctx_(ctx), fields_(&kNoFields) {}

TableVectorOfFields::~TableVectorOfFields() { DeleteTables(); }

TableVectorOfFields::Prototype& TableVectorOfFields::P() {
    if (!own_) own_ = std::make_unique<Prototype>();
    return *own_;
}

void TableVectorOfFields::SetFields(std::vector<ScanField*> fields) {
    P().fields = std::move(fields);
    fields_ = &own_->fields;
}

void TableVectorOfFields::DeleteTables() { DeleteEach(own_ ? &own_->tables : nullptr); }

std::vector<std::unique_ptr<TableVectorOfFields>> TableVectorOfFields::TakeTables() {
    return TakeAll(own_ ? &own_->tables : nullptr);
}

bool TableVectorOfFields::GetKeyValue(std::string& out) const {
    return ctx_.reader && ctx_.reader->GetFieldValue(keyFieldTypeId_, out);
}

bool TableVectorOfFields::KeyTime(long& t) const {
    if (keyFieldTypeId_ == kHitTime && ctx_.recordTimeKnown && ctx_.reader) {
        t = ctx_.recordTime;
        return true;
    }
    std::int64_t v = 0;
    if (!ctx_.reader || !ctx_.reader->GetFieldValue(keyFieldTypeId_, v)) return false;
    t = static_cast<long>(v);
    return true;
}

bool TableVectorOfFields::ProcessFields(ScanField* const* from, ScanField* const* to) {
    for (; from != to; ++from) {
        ScanField* f = *from;
        if (!f->Process()) {
            std::fputs("CANNOT PROCESS FIELD\n", stdout);
            return false;
        }
    }
    return true;
}

void TableVectorOfFields::ProcessRecord() {
    long t = 0;
    if (!KeyTime(t)) return;
    const long timeout = ctx_.sessionTimeout;
    const bool sessionMode = SessionMode();
    if (!sessionMode) {
        auto it = Find(t);
        if (it != sessions_.end() && it->first == t) {
            ProcessFields(it->second.fields);
            return;
        }
    } else if (!sessions_.empty() && latestExpiry_ >= t) {
        // Only a slot whose expiry is not earlier than t can take the hit; when none is, the
        // walk back over every earlier slot would pass each of them over.
        SessionSlot* taker = nullptr;
        for (auto it = sessions_.end(); it != sessions_.begin();) {
            --it;
            if (it->second.expiry < t) continue;
            if (!ctx_.severalServers) {
                taker = &it->second;
                taker->expiry = t + timeout;
            } else {
                auto earliest = it;
                while (earliest != sessions_.begin() && std::prev(earliest)->second.expiry >= t)
                    --earliest;
                if (earliest->second.start - t <= timeout) {
                    taker = &earliest->second;
                    if (taker->expiry < t + timeout) taker->expiry = t + timeout;
                }
            }
            break;
        }
        if (taker) {
            latestExpiry_ = std::max(latestExpiry_, taker->expiry);
            ProcessFields(taker->fields);
            return;
        }
    }
    SessionSlot slot;
    slot.start = t;
    slot.expiry = sessionMode ? t + timeout : -1;
    slot.fields.reserve(fields_->size());
    for (ScanField* prototype : *fields_)
        slot.fields.push_back(static_cast<ScanField*>(prototype->CreateChild()));
    ProcessFields(slot.fields);
    latestExpiry_ = std::max(latestExpiry_, slot.expiry);
    const auto at = Find(t);
    if (at != sessions_.end() && at->first == t)
        at->second = std::move(slot);
    else
        sessions_.emplace(at, t, std::move(slot));
}

TableVectorOfFields::Sessions::iterator TableVectorOfFields::Find(long key) {
    if (sessions_.empty() || sessions_.back().first < key) return sessions_.end();
    return std::lower_bound(sessions_.begin(), sessions_.end(), key,
                            [](const auto& slot, long k) { return slot.first < k; });
}

Table* TableVectorOfFields::CreateTable() {
    auto table = std::make_unique<TableVectorOfFields>(ctx_, keyFieldTypeId_, SessionMode());
    table->SetMark(mark_);
    table->fields_ = fields_;
    std::vector<std::unique_ptr<TableVectorOfFields>>& tables = P().tables;
    tables.push_back(std::move(table));
    return tables.back().get();
}

void TableVectorOfFields::DeleteLastTable() {
    if (own_ && !own_->tables.empty()) own_->tables.pop_back();
}

// ---- TableOfTables ------------------------------------------------------------------------------

TableOfTables::TableOfTables(ScanTableContext& ctx, TableVectorOfFields* prototype, int keyFieldType)
    : Table(nullptr, keyFieldType, true, true), ctx_(ctx), prototype_(prototype) {}

TableOfTables::~TableOfTables() = default;

bool TableOfTables::GetKeyValue(std::string& out) const {
    return ctx_.reader && ctx_.reader->GetFieldValue(keyFieldTypeId_, out);
}

HitFilterSet::Derived TableOfTables::SetGlobalFilters(const GlobalFilterList& filters) {
    return filters_.SetGlobalFilters(filters);
}

Table* TableOfTables::CreateTable() {
    auto table = std::make_unique<TableOfTables>(ctx_, prototype_, keyFieldTypeId_);
    table->SetName(name_);
    created_.push_back(std::move(table));
    return created_.back().get();
}

void TableOfTables::ReleaseVisitors() {
    if (!prototype_) return;
    struct Held {
        VisitorKeyMap keys;
        std::unordered_map<std::string, std::string> links;
        std::vector<std::unique_ptr<TableOfTables>> created;
        std::vector<std::unique_ptr<TableVectorOfFields>> tables;
    };
    auto held = std::make_shared<Held>(
        Held{std::move(visitors_), std::move(links_), std::move(created_), prototype_->TakeTables()});
    links_.clear();
    created_.clear();
    prototype_ = nullptr;
    lastVisitor_ = nullptr;
    sameVisitor_ = false;
    std::string().swap(previousKey_);
    std::string().swap(key_);
    // The rest of what is held goes with the release itself, on the freeing thread too.
    ReleaseLater([held = std::move(held)] { ReleaseInParallel(held->tables, 2); });
}

TableVectorOfFields* TableOfTables::NewVisitorTable() {
    return static_cast<TableVectorOfFields*>(prototype_->CreateTable());
}

void TableOfTables::ProcessRecord() {
    DataLog* r = ctx_.reader;
    if (!r || !prototype_) return;
    const LogHit& h = r->Hit();
    if (filters_.Present()) {
        const HitFilterInput input{ctx_.RecordTime(), h.url, h.status, h.dateTime.tm_hour};
        if (!filters_.Keep(input, ctx_.filterOr)) return;
    }

    // The visitor key: identity cookie, user name, special cookie, else the client address. It is
    // read where the record keeps it; only the client address is copied out (into key_).
    bool cookieKeyed = false, specialKeyed = false, userKeyed = false;
    std::string_view key;
    if (h.hasCookie) {
        key = h.identityCookie;
        cookieKeyed = true;
        if (key == "-") {
            key = h.userName;
            cookieKeyed = false;
        }
    } else {
        key = h.userName;
    }
    // An empty user name names nobody: it would file every such record under one visitor.
    if (key.empty()) key = "-";
    if (!cookieKeyed && h.sessionCookieSeen && key == "-") {
        key = h.sessionCookie;
        if (!key.empty() && key != "-")
            specialKeyed = true;
        else
            key = "-";
    }
    if (key == "-") {
        if (!GetKeyValue(key_)) return;
        key = key_;
    } else if (!cookieKeyed && !specialKeyed) {
        userKeyed = true;
    }
    const bool identity = cookieKeyed || specialKeyed || userKeyed;
    if (h.aol && !identity) {
        key = kProxyVisitorKey;
        ++ctx_.proxyHits;
    }

    if (sameVisitor_ && key == previousKey_ && lastVisitor_) {
        Process(lastVisitor_);
        return;
    }

    if (TableVectorOfFields* found = visitors_.Find(key)) {
        sameVisitor_ = true;
        lastVisitor_ = found;
        previousKey_ = key;
        Process(lastVisitor_);
        return;
    }

    // The record's texts may change while the tables take it: the key is kept apart from here.
    if (key.data() != key_.data()) key_.assign(key.data(), key.size());

    sameVisitor_ = false;
    lastVisitor_ = nullptr;
    if (!identity) {
        const auto link = links_.find(key_);
        if (link != links_.end()) {
            if (TableVectorOfFields* linked = visitors_.Find(link->second)) {
                Process(linked);
                previousKey_ = key_;
                return;
            }
        }
        TableVectorOfFields* table = NewVisitorTable();
        Process(table);
        visitors_.Emplace(key_, table);
        previousKey_ = key_;
        return;
    }

    identitySeen_ = true;
    std::string address;
    const bool hasAddress = GetKeyValue(address);
    TableVectorOfFields* taker = nullptr;
    bool done = false;
    if (hasAddress) {
        if (TableVectorOfFields* byAddress = visitors_.Find(address)) {
            if (!h.aol) {
                const std::int32_t t = r->MarkLastRecordTime();
                if (t - byAddress->GetLastSessionStart() < ctx_.sessionTimeout) {
                    // The visitor's earlier hits under its address join the identity.
                    taker = byAddress;
                    visitors_.Erase(address);
                    visitors_.Emplace(key_, taker);
                    Process(taker);
                    done = true;
                }
            }
        } else {
            const auto link = links_.find(address);
            if (link != links_.end()) {
                if (TableVectorOfFields* linked = visitors_.Find(link->second)) {
                    Process(linked);
                    done = true;
                }
            }
        }
    }
    if (!done) {
        taker = NewVisitorTable();
        Process(taker);
        visitors_.Emplace(key_, taker);
    }
    if (hasAddress) links_.emplace(address, key_);
    previousKey_ = key_;
}

} // namespace quarn
