// The scan tables: the visitor table set (TableOfTables) that files every record under its
// visitor, the visitor tables (TableVectorOfFields) that cut a visitor's hits into sessions, the
// session entries (EntryPage) that own each session and its goal clones, and the text field
// (StringSimpleField) they are built on. One tree per scan pass, used by the worker only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "goals/Action.h"
#include "scan/GlobalFilterScan.h"
#include "scan/VisitorKeyMap.h"
#include "store/Field.h"
#include "store/Table.h"

namespace quarn {

class ClickPathSession;
class DataLog;
class EntryPage;
class SpiderCatalog;
struct SessionScanContext;

// The process-wide values the tables read, with the scan's shared current-reader pointer:
// every table, field, session and goal clone holds &reader, so replacing the reader at a new
// log file reaches all of them at once.
struct ScanTableContext {
    DataLog* reader = nullptr;
    std::int32_t sessionTimeout = 1800;     // TimeOut, seconds
    bool severalServers = false;            // W3C files with different "#Fields" lines
    bool filterOr = false;                  // the project's filter-or switch, read at every record
    std::int32_t proxyHits = 0;             // records keyed "AOL_users"
    SessionScanContext* sessions = nullptr; // what the sessions share (null: entries make no session)
    // The current record's time while the scan loop hands the record to the tables (working it
    // out from the date again in every table and entry is a noticeable share of a record's cost).
    bool recordTimeKnown = false;
    std::int32_t recordTime = 0;
    // The record time of the reader's current record.
    std::int32_t RecordTime() const;
    // While set, session entries hand their session's analysis of the record here instead of
    // making it (the analysis then runs on a thread of its own, in record order).
    class HitHandOver* handOver = nullptr;
};

// Takes a session entry's record once the tables have found its session.
class HitHandOver {
  public:
    virtual ~HitHandOver() = default;
    virtual void HandOver(EntryPage& entry, bool key, double kiloBytes, std::int32_t time) = 0;
};

// Lends a record's time to the tables while they take the record.
class KnownRecordTime {
  public:
    KnownRecordTime(ScanTableContext& ctx, std::int32_t t) : ctx_(ctx) {
        ctx_.recordTime = t;
        ctx_.recordTimeKnown = true;
    }
    ~KnownRecordTime() { ctx_.recordTimeKnown = false; }
    KnownRecordTime(const KnownRecordTime&) = delete;
    KnownRecordTime& operator=(const KnownRecordTime&) = delete;

  private:
    ScanTableContext& ctx_;
};

inline constexpr char kProxyVisitorKey[] = "AOL_users";

// A field's name and operator, the same for a field and every child it makes: one copy of each
// pair is kept for the program's life, and the fields point at it.
struct FieldLabel {
    enum class Kind : std::uint8_t { Other, KeepOne, Append }; // "=", "+", anything else
    std::string name;
    std::string op;
    Kind kind = Kind::Other;
    // The one label of name and op (made on first use; never freed).
    static const FieldLabel* Of(const std::string& name, const std::string& op);
};

// The base of what a visitor table's session reads each record into: the plain text fields and
// the session entries. It holds what a field's children share only through the label.
class ScanField : public Field {
  public:
    // Reads the current record into the field (slot 1); false when the reader cannot give it.
    virtual bool Process() = 0;

    void ReadValue() override { Process(); }
    void TakeText(const std::string&) override {}
    void TakeValue(long) override {}
    void TakeOtherValue(long) override {}
    const std::string& Name() const override { return label_->name; }

    void SetMode(bool keepFirst) { keepFirst_ = keepFirst; }
    bool KeepFirst() const { return keepFirst_; }
    const std::string& Operator() const { return label_->op; }
    int FieldType() const { return fieldType_; }
    DataLog* const* Reader() const { return reader_; }

  protected:
    ScanField(DataLog* const* reader, int fieldType, const FieldLabel* label)
        : label_(label), reader_(reader),
          // A type no record has (none is that large) stays one no record has.
          fieldType_(fieldType >= INT16_MIN && fieldType <= INT16_MAX ? static_cast<std::int16_t>(fieldType)
                                                                      : std::int16_t{-1}) {}
    bool Keeps() const { return label_->kind == FieldLabel::Kind::KeepOne; }

    const FieldLabel* label_;
    DataLog* const* reader_;
    std::int16_t fieldType_; // small: an entry's own members fit beside it
    bool keepFirst_ = true;
};

class StringSimpleField : public ScanField {
  public:
    StringSimpleField(DataLog* const* reader, int fieldType, const std::string& name, const std::string& op);
    ~StringSimpleField() override;

    bool Process() override;
    // A child field of the same kind, owned by this one (slot 2).
    Field* CreateChild() override;

    std::string_view GetValue() const override { return value; }
    std::string GetValueText() const override { return value; }

    // Counts, over the children, each distinct non-empty value (once; later calls return it).
    const std::multimap<long, std::string>& CountChildValues();

    std::string value; // the aggregated value

  private:
    StringSimpleField(DataLog* const* reader, int fieldType, const FieldLabel* label)
        : ScanField(reader, fieldType, label) {}

    // The children and their counts, made on first use.
    struct Children {
        std::multimap<long, std::string> valueCounts;
        std::vector<std::unique_ptr<Field>> fields;
    };
    Children& Kids();
    std::unique_ptr<Children> children_;
};

// The scan's context begins with its reader pointer, so that an entry finds the context through
// the reader pointer it holds anyway (a scan has one entry per session).
static_assert(std::is_standard_layout_v<ScanTableContext> && offsetof(ScanTableContext, reader) == 0);

class EntryPage : public ScanField {
  public:
    // The root of a scan: field type 11 (the page path), name "page", operator "=", index 0.
    EntryPage(ScanTableContext& ctx, SpiderCatalog* spiders, int fieldType = 11,
              const std::string& name = "page", const std::string& op = "=", std::int32_t entryIndex = 0);
    ~EntryPage() override;

    // A session entry: passes the current record to its session and its goal clones.
    bool Process() override { return ProcessHit(); }
    bool ProcessHit();
    // The session's analysis of a record the entry handed over, with the record's hit in hits.
    void AnalyseHandedHit(DataLog& hits, bool key, double kiloBytes, std::int32_t time);
    // On the root, when a visitor table starts a session.
    Field* CreateChild() override { return CreateEntry(); }
    // The page the entry kept: with a session that keeps its first page, the session's entry
    // page once a record had a page (the session holds the text: it is not copied here).
    std::string_view EntryText() const;
    std::string_view GetValue() const override { return EntryText(); }
    std::string GetValueText() const override { return std::string(EntryText()); }
    EntryPage* CreateEntry();
    void AddGoalClone(std::unique_ptr<Action> goal);

    std::int32_t GetEntryIndex() const { return entryIndex_; }
    std::int32_t GetLastEntryIndex() const {
        return lists_ ? static_cast<std::int32_t>(lists_->entries.size()) - 1 : -1;
    }
    EntryPage* GetEntryAt(std::int32_t i) const { return lists_->entries[static_cast<std::size_t>(i)].get(); }
    ClickPathSession* GetSession() const { return session_.get(); }
    const std::vector<std::unique_ptr<Action>>& GoalClones() const;
    // Deletes every session entry (the cancel and end paths).
    void DeleteEntries();
    // Hands the session entries over to whoever frees them.
    std::vector<std::unique_ptr<EntryPage>> TakeEntries();

  private:
    // A session entry of root (CreateEntry).
    EntryPage(const EntryPage& root, SpiderCatalog* spiders, std::int32_t entryIndex);
    ScanTableContext& Ctx() const {
        return *reinterpret_cast<ScanTableContext*>(const_cast<DataLog**>(reader_));
    }

    // Only the root has session entries (and the spider catalogue its entries' sessions read),
    // and an entry has goal clones only when the project has goals: the lists are made on first
    // use, so that the many session entries of a scan do not each carry them.
    struct Lists {
        std::vector<std::unique_ptr<EntryPage>> entries;
        std::vector<std::unique_ptr<Action>> goals;
        SpiderCatalog* spiders = nullptr;
        std::string text; // the kept page of an entry that does not read it from its session
    };
    Lists& L();

    bool keyed_ = false; // a record had a page
    std::int32_t entryIndex_;
    std::unique_ptr<ClickPathSession> session_;
    std::unique_ptr<Lists> lists_;
};

// Gives a session's hit and page lists back their unused room once the session can take no
// more hits (its last hit lies a session timeout behind the record time), while the scan goes
// on: the room is then reused by the sessions that follow instead of staying unused until the
// visitor pass. Only room changes, so a late record of an out-of-order log still finds its
// session as it was. Holds entry numbers of root, never pointers.
class SessionCloser {
  public:
    // Queues the sessions root made since the last call and trims those now over.
    void Advance(const EntryPage& root, std::int32_t now, std::int32_t timeout);
    // The same over a list of root's entries in their order (kept by whoever reads them apart
    // from root, which may grow meanwhile).
    void Advance(const std::vector<EntryPage*>& entries, std::int32_t now, std::int32_t timeout);
    void Clear();

  private:
    template <class EntryAt>
    void Advance(std::int32_t last, EntryAt at, std::int32_t now, std::int32_t timeout);
    struct Due {
        std::int64_t at; // the time after which the session is over, if it gets no later hit
        std::int32_t entry;
    };
    static bool After(const Due& a, const Due& b) { return a.at != b.at ? a.at > b.at : a.entry > b.entry; }
    void Push(Due due);
    std::vector<Due> heap_; // earliest first
    std::int32_t queued_ = -1;
};

// The fields of one session, owned by the prototype fields that created them. A scan's
// prototype has one field (the session entry), so one is kept in place and only more than
// one takes a list: a session costs no allocation here.
class SlotFields {
  public:
    void reserve(std::size_t n) {
        if (n > 1) More().reserve(n);
    }
    void push_back(ScanField* field) {
        if (more_)
            more_->push_back(field);
        else if (!one_)
            one_ = field;
        else
            More().push_back(field);
    }
    std::size_t size() const { return more_ ? more_->size() : one_ ? 1 : 0; }
    bool empty() const { return size() == 0; }
    ScanField* const* begin() const { return more_ ? more_->data() : &one_; }
    ScanField* const* end() const { return begin() + size(); }
    ScanField* front() const { return *begin(); }

  private:
    std::vector<ScanField*>& More() {
        if (!more_) {
            more_ = std::make_unique<std::vector<ScanField*>>();
            if (one_) more_->push_back(one_);
        }
        return *more_;
    }
    ScanField* one_ = nullptr;
    std::unique_ptr<std::vector<ScanField*>> more_; // all of them, once more than one
};

// One session of a visitor table.
struct SessionSlot {
    long expiry = -1;
    long start = 0;
    SlotFields fields;
};

class TableVectorOfFields : public Table {
  public:
    // The prototype of a scan: key field type 5 (the record time), session mode.
    TableVectorOfFields(ScanTableContext& ctx, int keyFieldType = 5, bool sessionMode = true);
    ~TableVectorOfFields() override;

    void ProcessRecord() override;
    Table* CreateTable() override;
    void DeleteLastTable() override;
    void TakeText(const std::string&) override {}
    void TakeValue(long) override {}
    bool GetKeyValue(std::string& out) const override;

    // The fields a session of this table reads the record into; the visitor tables the
    // prototype creates share its list.
    void SetFields(std::vector<ScanField*> fields);
    // Runs the record through the fields in order; stops at the first that cannot read it.
    bool ProcessFields(const std::vector<ScanField*>& fields) {
        return ProcessFields(fields.data(), fields.data() + fields.size());
    }
    bool ProcessFields(const SlotFields& fields) { return ProcessFields(fields.begin(), fields.end()); }
    bool ProcessFields(ScanField* const* from, ScanField* const* to);
    // The sessions by start time (ascending; in keyed mode by key).
    using Sessions = std::vector<std::pair<long, SessionSlot>>;
    const Sessions& GetSessions() const { return sessions_; }
    long GetLastSessionStart() const { return sessions_.empty() ? -1 : sessions_.back().first; }
    std::size_t TableCount() const { return own_ ? own_->tables.size() : 0; }
    // Deletes every visitor table (the cancel and end paths).
    void DeleteTables();
    // Hands the visitor tables over to whoever frees them.
    std::vector<std::unique_ptr<TableVectorOfFields>> TakeTables();

  private:
    bool KeyTime(long& t) const;
    // The session mode is the table's first flag.
    bool SessionMode() const { return flag1_; }

    // What only a prototype has: its field list and the visitor tables it created. A scan
    // has one visitor table per visitor, so these are not in each of them.
    struct Prototype {
        std::vector<ScanField*> fields;
        std::vector<std::unique_ptr<TableVectorOfFields>> tables;
    };
    Prototype& P();

    ScanTableContext& ctx_;
    const std::vector<ScanField*>* fields_; // the prototype's (or this table's own) list
    std::unique_ptr<Prototype> own_;
    Sessions::iterator Find(long key);
    // A visitor's sessions nearly always arrive in time order: a sorted vector appends them.
    Sessions sessions_;
    long latestExpiry_ = -1; // the latest expiry of any slot: a later hit needs no walk
};

class TableOfTables : public Table {
  public:
    // keyFieldType: the fallback key, 4 (the client address) in a scan.
    TableOfTables(ScanTableContext& ctx, TableVectorOfFields* prototype, int keyFieldType = 4);
    ~TableOfTables() override;

    // Files the current record under its visitor (after the hit-level filters).
    void ProcessRecord() override;
    Table* CreateTable() override;
    void TakeText(const std::string&) override {}
    void TakeValue(long) override {}
    bool GetKeyValue(std::string& out) const override;

    // Copies the project's filters of type 5 and above (a running scan keeps its copy).
    HitFilterSet::Derived SetGlobalFilters(const GlobalFilterList& filters);
    const HitFilterSet& HitFilters() const { return filters_; }
    bool FiltersPresent() const { return filters_.Present(); }

    const VisitorKeyMap& GetVisitorTables() const { return visitors_; }
    // Once the scan has filed its last record: frees the visitor tables, their keys and the
    // identity links on a freeing thread (what comes after reads the sessions through their
    // entries only, which stay). The hit filters stay; a record filed afterwards is ignored.
    void ReleaseVisitors();
    const std::unordered_map<std::string, std::string>& IdentityLinks() const { return links_; }
    bool IdentitySeen() const { return identitySeen_; }

  private:
    void Process(TableVectorOfFields* table) { table->ProcessRecord(); }
    TableVectorOfFields* NewVisitorTable();

    ScanTableContext& ctx_;
    TableVectorOfFields* prototype_;
    VisitorKeyMap visitors_;
    std::unordered_map<std::string, std::string> links_;
    std::vector<std::unique_ptr<TableOfTables>> created_;
    HitFilterSet filters_;
    bool sameVisitor_ = false;
    bool identitySeen_ = false;
    std::string previousKey_;
    TableVectorOfFields* lastVisitor_ = nullptr;
    std::string key_; // working text, reused per record
};

} // namespace quarn
