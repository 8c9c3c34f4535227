#include "ppc/ConversionPass.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "goals/Action.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/GlobalReports.h"
#include "scan/input/DataLog.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"

namespace quarn {

namespace {

// Record offsets (after the flag byte) of the click-path tables' fields.
constexpr int kMasterSession = 4, kMasterCookie = 12, kMasterUser = 16, kMasterFirstFile = 24,
              kMasterLastFile = 28, kMasterPages = 36, kMasterSpider = 38;
constexpr int kDetailSession = 4, kDetailUrl = 16, kDetailExt = 28, kDetailShortRef = 36;
constexpr std::uint16_t kPostFlag = 0x8;
constexpr std::uint16_t kReferrerRowFlag = 0x1;
constexpr std::uint16_t kReturnFlag = 0x2000;
// A TABLE_FILES_LIST row: PRIMARY_KEY, the entry count, then entries of 14 bytes (time, page
// id, status, kilobytes) up to the end of its field.
constexpr int kFilesFieldWidth = 32694;
constexpr int kFileEntryBytes = 14;
constexpr std::int32_t kMaxFileEntries = (kFilesFieldWidth - 4) / kFileEntryBytes;

// The file hits of the store, numbered from 0 across the rows.
class FileHits {
  public:
    bool Load(DBInterface& store, const std::filesystem::path& path) {
        const int rows = store.getNbRecords(path, kFilesListTable);
        if (rows <= 0) return true; // a store without file hits
        FieldList fields;
        if (store.getFieldsFromTable(path, kFilesListTable, fields) != 0) return false;
        set_ = std::make_unique<DBResultSet>(fields);
        if (store.select(path, kFilesListTable, set_->getRecordSize(), *set_) != 0) return false;
        const int width = set_->getRecordSize() - 4;
        // A damaged count is held to what its field can hold.
        const std::int32_t fit = std::min(kMaxFileEntries, std::max(0, (width - 4) / kFileEntryBytes));
        std::int64_t total = 0;
        for (std::size_t r = 0; r < set_->getCount(); ++r) {
            starts_.push_back(total);
            total += std::clamp(le::GetI32(set_->getRecord(r) + 4), 0, fit);
        }
        starts_.push_back(total);
        return true;
    }
    // The page id of hit n; false past the last hit.
    bool PageId(std::int64_t n, std::int32_t& id) const {
        if (n < 0 || starts_.empty() || n >= starts_.back()) return false;
        const auto row = std::upper_bound(starts_.begin(), starts_.end(), n) - starts_.begin() - 1;
        const unsigned char* p = set_->getRecord(static_cast<std::size_t>(row));
        id = le::GetI32(p + 8 + kFileEntryBytes * (n - starts_[row]) + 4);
        return true;
    }

  private:
    std::unique_ptr<DBResultSet> set_;
    std::vector<std::int64_t> starts_;
};

std::map<std::string, std::int32_t> TextIds(const std::filesystem::path& store,
                                            const LookupTableLayout& layout,
                                            std::unordered_map<std::int32_t, std::string>* names = nullptr) {
    std::map<std::string, std::int32_t> ids;
    ReadNumberedTexts(store, layout, [&](std::int32_t number, std::string_view text) {
        ids.emplace(std::string(text), number);
        if (names) names->emplace(number, std::string(text));
    });
    return ids;
}

bool HasComingBackChild(const Action& goal, int depth) {
    const auto* combined = dynamic_cast<const ActionCombineActions*>(&goal);
    if (!combined) return false;
    for (std::size_t i = 0; i < combined->ChildCount(); ++i) {
        const Action& child = combined->Child(i);
        if (child.Type() == kActionComingBack) return true;
        if (depth > 0 && HasComingBackChild(child, depth - 1)) return true;
    }
    return false;
}

void Progress(const std::function<void(const std::string&)>& status, const char* step, std::size_t done,
              std::size_t total) {
    if (!status || total == 0) return;
    char share[32];
    std::snprintf(share, sizeof share, "%3.2f%%",
                  100.0 * static_cast<double>(done) / static_cast<double>(total));
    status(std::string(step) + share);
}

struct MasterRow {
    std::int32_t cookie, user, firstFile, lastFile, pages;
    std::uint16_t spider;
};

MasterRow ReadMaster(const unsigned char* p) {
    return {le::GetI32(p + kMasterCookie),   le::GetI32(p + kMasterUser),  le::GetI32(p + kMasterFirstFile),
            le::GetI32(p + kMasterLastFile), le::GetI16(p + kMasterPages), le::GetU16(p + kMasterSpider)};
}

} // namespace

int FindConversions(const std::filesystem::path& path, const ConversionGoal& goal,
                    std::map<std::int32_t, PpcUserSession>& paidSessions,
                    const std::function<void(const std::string&)>& status) {
    for (auto& [session, user] : paidSessions)
        user.converted = false;
    const std::int32_t type = goal.type;
    const bool combined = type == kActionCombineActions && goal.goal != nullptr;
    const bool pageCount = type == kActionVisitXNbPages && goal.goal != nullptr;

    std::int32_t targetId = -1;
    std::unordered_set<std::int32_t> targetIds;
    std::unordered_map<std::int32_t, std::string> pageNames;
    std::unordered_map<std::int32_t, std::string> queries;
    bool comingBackChild = false;
    DataLog classifier(DataLog::OneLine{}, "");
    const bool fileTarget = type == kActionVisitPage && !classifier.ClassifyUrlKind(goal.target);
    if (type == kActionVisitPage || type == kActionPostToPage) {
        const auto ids = TextIds(path, kPagesTable, fileTarget ? &pageNames : nullptr);
        const auto found = ids.find(goal.target);
        if (found == ids.end()) return -1;
        targetId = found->second;
    } else if (type == kActionVisitDirectory) {
        for (const auto& [name, id] : TextIds(path, kPagesTable))
            if (name.compare(0, goal.target.size(), goal.target) == 0) targetIds.insert(id);
    } else if (type == kActionPostPage) {
        const auto ids = TextIds(path, kRefererPagesTable);
        const auto found = ids.find(goal.target);
        if (found != ids.end()) {
            targetId = found->second;
        } else {
            for (const auto& [name, id] : ids) {
                const std::size_t at =
                    goal.siteDomain.empty() ? std::string::npos : name.find(goal.siteDomain);
                if (at == std::string::npos) continue;
                if (name.compare(at + goal.siteDomain.size(), goal.target.size(), goal.target) == 0)
                    targetIds.insert(id);
            }
            if (targetIds.empty()) return -1;
        }
    } else if (combined) {
        comingBackChild = HasComingBackChild(*goal.goal, 1);
        TextIds(path, kPagesTable, &pageNames);
        ReadNumberedTexts(path, kQueryExtTable, [&](std::int32_t n, std::string_view text) {
            queries.emplace(n, std::string(text));
        });
    }

    DBInterface store;
    if (!std::filesystem::exists(path) || store.openDatabase(path) != 0) {
        ShowMessage("cannot open database " + path.string());
        return -1;
    }
    struct Closer {
        DBInterface& s;
        const std::filesystem::path& p;
        ~Closer() { s.closeDatabase(p); }
    } closer{store, path};

    FieldList masterFields, detailFields;
    if (store.getFieldsFromTable(path, kClickPathMasterTable, masterFields) != 0) return -1;
    DBResultSet last(masterFields);
    if (store.getLastRecord(path, kClickPathMasterTable, last) != 1 || !last.moveFirst()) return -1;
    const std::int32_t lastSession = le::GetI32(last.getCurrentRecord() + kMasterSession);
    if (lastSession < 0) return -1;
    const std::size_t count = static_cast<std::size_t>(lastSession) + 1;
    std::vector<std::uint8_t> marks(count, 0);
    std::vector<std::unique_ptr<Action>> copies(combined || pageCount ? count : 0);
    auto copyOf = [&](std::int32_t s) -> Action& {
        if (!copies[s]) copies[s] = goal.goal->Clone();
        return *copies[s];
    };
    // Rows of sessions outside 0..last belong to no paid visitor the pass can mark.
    auto inRange = [&](std::int32_t s) { return s >= 0 && s <= lastSession; };

    if (type != kActionComingBack) {
        if (store.getFieldsFromTable(path, kClickPathDetailTable, detailFields) != 0) return -1;
        // A hit too short for the fields read here belongs to no layout the pass knows.
        if (DBResultSet(detailFields).getRecordSize() < kDetailShortRef + 4) return -1;
        const int stored = store.getNbRecords(path, kClickPathDetailTable);
        const std::size_t rows = stored > 0 ? static_cast<std::size_t>(stored) : 0;
        const char* step = "Computing conversion rates, please wait: step 1, reading pages hits:";
        std::size_t done = 0;
        // The hits go by as the pages are read: the pass holds the sessions, never the hits.
        const auto visit = [&](const unsigned char* p) {
            if (done++ % 5000 == 0) Progress(status, step, done - 1, rows);
            const std::int32_t s = le::GetI32(p + kDetailSession);
            if (!inRange(s)) return;
            const std::uint16_t ext = le::GetU16(p + kDetailExt);
            // A referrer row's URL_ID numbers a referring page, not a page of the site.
            const std::int32_t url = (ext & kReferrerRowFlag) != 0 ? -1 : le::GetI32(p + kDetailUrl);
            const bool post = (ext & kPostFlag) != 0;
            const std::int32_t shortRef = le::GetI32(p + kDetailShortRef);
            switch (type) {
            case kActionVisitPage:
                if (url == targetId) marks[s] = 1;
                break;
            case kActionVisitDirectory:
                if (targetIds.count(url)) marks[s] = 1;
                break;
            case kActionPostToPage:
                if (post && url == targetId) marks[s] = 1;
                break;
            case kActionPostPage:
                if (post && (targetId != -1 ? shortRef == targetId : targetIds.count(shortRef) > 0))
                    marks[s] = 1;
                break;
            case kActionCombineActions:
                if (combined) {
                    auto& copy = static_cast<ActionCombineActions&>(copyOf(s));
                    const auto name = pageNames.find(url);
                    if (name == pageNames.end() || name->second.empty()) break;
                    copy.SetVisitorNumber(post ? 1 : 0);
                    if (post && shortRef != -1) {
                        const auto q = queries.find(shortRef);
                        copy.SetVisitorKey(q == queries.end() ? std::string_view()
                                                              : std::string_view(q->second));
                    }
                    copy.Evaluate(name->second.c_str());
                }
                break;
            default:
                break;
            }
        };
        if (store.forEachRecord(path, kClickPathDetailTable, visit) != 0) return -1;
    }

    DBResultSet master(masterFields);
    if (store.select(path, kClickPathMasterTable, master.getRecordSize(), master) != 0) return -1;
    std::map<std::int32_t, std::vector<std::int32_t>> cookieSessions, userSessions;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> fileRanges;
    const bool replayFiles = fileTarget || combined;
    const auto* pages = pageCount ? dynamic_cast<const ActionVisitXNbPages*>(goal.goal) : nullptr;
    if (status) status("Computing conversion rates, please wait: step 2 conversion on files: ");
    for (bool ok = master.moveFirst(); ok; ok = master.moveNext()) {
        const unsigned char* p = master.getCurrentRecord();
        const std::int32_t s = le::GetI32(p + kMasterSession);
        const MasterRow row = ReadMaster(p);
        if (inRange(s) && replayFiles && row.firstFile != -1) fileRanges[s] = {row.firstFile, row.lastFile};
        if (inRange(s)) {
            if (pages && pages->CompareCount(static_cast<std::int16_t>(row.pages))) marks[s] = 1;
            if (type == kActionComingBack && (row.spider & kReturnFlag)) marks[s] = 1;
        }
        if (row.cookie >= 1) cookieSessions[row.cookie].push_back(s);
        if (row.user >= 1) userSessions[row.user].push_back(s);
    }
    if (replayFiles && !fileRanges.empty()) {
        if (status) status("Computing conversion rates, loading files: ");
        FileHits files;
        if (!files.Load(store, path)) return -1;
        if (status) status("Computing conversion rates, parsing files: ");
        for (const auto& [s, range] : fileRanges) {
            for (std::int64_t n = range.first; n < range.second; ++n) {
                std::int32_t id = 0;
                if (!files.PageId(n, id)) break;
                const auto name = pageNames.find(id);
                if (name == pageNames.end()) break;
                if (fileTarget && name->second == goal.target) {
                    marks[s] = 1;
                    break;
                }
                if (combined) copyOf(s).Evaluate(name->second.c_str());
            }
        }
    }
    if (combined && !comingBackChild)
        for (std::size_t s = 0; s < copies.size(); ++s)
            if (copies[s] && copies[s]->GetResult() >= 1) marks[s] = 1;

    auto marked = [&](std::int32_t s) { return inRange(s) && marks[s] != 0; };
    const bool acrossSessions = type == kActionComingBack || (combined && comingBackChild);
    std::map<std::int32_t, bool> converted;
    std::size_t done = 0;
    for (auto& [session, user] : paidSessions) {
        if (done++ % 1000 == 0)
            Progress(status, "Computing conversion rates, please wait: step 3: ", done, paidSessions.size());
        DBResultSet found(masterFields);
        const int n = store.selectFromIndex(path, kClickPathMasterTable, found, &session, 1, true);
        if (n < 0) {
            ShowMessage("getConversions::error cannot find user");
            for (auto& [s, u] : paidSessions)
                u.converted = false;
            return -1;
        }
        if (n == 0 || !found.moveFirst()) continue;
        const MasterRow row = ReadMaster(found.getCurrentRecord());
        user.cookieNum = row.cookie;
        user.nbPages = row.pages;
        user.regUserNum = row.user;
        user.firstFilePosition = row.firstFile;
        user.lastFilePosition = row.lastFile;
        bool yes = marked(session);
        const auto cookieList = row.cookie >= 1 ? cookieSessions.find(row.cookie) : cookieSessions.end();
        if (!yes && cookieList != cookieSessions.end())
            for (std::int32_t later : cookieList->second)
                if (later > session && marked(later)) yes = true;
        if (acrossSessions && (row.cookie >= 1 || row.user >= 1 || (row.spider & kReturnFlag))) {
            const std::vector<std::int32_t>* list =
                cookieList != cookieSessions.end() ? &cookieList->second : nullptr;
            if (row.user >= 1) {
                const auto users = userSessions.find(row.user);
                if (users != userSessions.end()) list = &users->second;
            }
            if (combined && (row.spider & kReturnFlag) && inRange(session) && copies[session])
                static_cast<ActionCombineActions&>(*copies[session]).PropagateStart(1);
            if (list) {
                for (std::int32_t later : *list) {
                    if (later <= session) continue;
                    if (type == kActionComingBack)
                        yes = true;
                    else if (inRange(session))
                        static_cast<ActionCombineActions&>(copyOf(session)).PropagateStart(1);
                    break;
                }
            }
            if (combined && inRange(session) && copies[session] && copies[session]->GetResult() >= 1)
                yes = true;
        }
        converted[session] = yes;
    }
    for (auto& [session, user] : paidSessions)
        user.converted = converted[session];
    return 0;
}

} // namespace quarn
