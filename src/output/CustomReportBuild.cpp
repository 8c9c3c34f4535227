#include "output/CustomReportBuild.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "output/UsersDetails.h"
#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/GlobalReports.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"
#include "visitors/IdentityQueries.h"

namespace fs = std::filesystem;

namespace quarn {

std::int32_t CustomReportBuild::Sessions() const {
    std::int32_t n = 0;
    for (const auto& [id, u] : users)
        if (u.row > 0) n += static_cast<std::int32_t>(u.sessions.size());
    return n;
}

namespace {

constexpr LookupTableLayout kCookieNumbers{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};

class Builder {
  public:
    explicit Builder(const CustomReportRequest& r) : r_(r), clp_(r.clickPathStore) {}

    CustomReportBuild Run() {
        CustomReportBuild build;
        if (clp_.empty() || !fs::is_regular_file(clp_) || store_.openDatabase(clp_) < 0) {
            ShowMessage("Your project needs to be built with log files before to run this report!",
                        MsgIcon::Exclamation);
            return build;
        }
        LoadTables();
        const UsersDetailsFiles files(r_.detailsFolder);
        files.ReadCookieUserIds(cookieUsers_);
        files.ReadAuthUserIds(nameUsers_);
        std::vector<std::string> header;
        files.ReadMainTable(details_, header, true);
        index_ = DBInterface::indexFolderFor(clp_) / "CLPATH_MASTER_custom";
        std::error_code ec;
        fs::remove(index_, ec);
        const bool ok = SessionWindow() && Select();
        fs::remove(index_, ec);
        store_.closeDatabase(clp_);
        if (!ok) return build;
        // The first header field that is the caption or ends in "(caption" gives the column.
        std::vector<int> detail;
        for (const std::string& caption : r_.columns) {
            int found = -1;
            for (std::size_t i = 0; i < header.size() && found < 0; ++i)
                if (header[i] == caption || header[i].find("(" + caption) != std::string::npos)
                    found = static_cast<int>(i);
            detail.push_back(found);
        }
        std::int32_t row = 1;
        for (auto& [id, user] : users_) {
            if (id.empty()) continue;
            const auto d = details_.find(id);
            if (d == details_.end()) continue;
            user.row = row;
            std::string record(4 + kCustomValueWidth * r_.columns.size(), '\0');
            le::PutI32(record.data(), row);
            for (std::size_t c = 0; c < detail.size(); ++c) {
                if (detail[c] < 0 || static_cast<std::size_t>(detail[c]) >= d->second.size()) continue;
                const std::string& value = d->second[static_cast<std::size_t>(detail[c])];
                std::memcpy(&record[4 + kCustomValueWidth * c], value.data(),
                            std::min<std::size_t>(value.size(), kCustomValueWidth));
            }
            build.records.push_back(std::move(record));
            ++row;
        }
        build.users = std::move(users_);
        build.selected = selected_;
        build.completed = true;
        return build;
    }

  private:
    bool Cancelled() { return r_.cancelled && r_.cancelled(); }
    // Every 500 items: the share done, and whether the user asked to stop.
    bool Stop(std::size_t done, std::size_t total) {
        if (done % 500 != 0) return false;
        if (r_.percent && total > 0)
            r_.percent(static_cast<int>(std::min<std::size_t>(done * 100 / total, 100)));
        return Cancelled();
    }

    void LoadTables() {
        auto load = [&](const LookupTableLayout& layout, std::map<std::int32_t, std::string>& map) {
            if (store_.getTableStatus(clp_, layout.table) != 0) return;
            store_.selectDatabase(clp_);
            ReadNumberedTexts(store_, layout, [&](std::int32_t n, std::string_view t) { map[n] = t; });
        };
        load(kQueryExtTable, queries_);
        load(kPagesTable, pages_); // missing or empty: no page matches, the store stays usable
        load(kCookieNumbers, cookies_);
        load(kRegUsersTable, names_);
    }

    // The session numbers of the first and last session that started in the range.
    bool SessionWindow() {
        const CustomCondition& c = r_.condition;
        if (c.from <= 0 && c.to <= 0) return true;
        if (!StoreHasTable(store_, clp_, kClickPathMasterTable)) {
            first_ = last_ = -1;
            return true;
        }
        store_.getFieldsFromTable(clp_, kClickPathMasterTable, masterFields_);
        if (c.from == 0) return true; // a to date alone selects no session by date
        DBResultSet rows(masterFields_);
        if (store_.createIndex(clp_, kClickPathMasterTable, 8, true, false, index_) != 0 ||
            store_.selectFromIndexRange(clp_, kClickPathMasterTable, rows, &c.from, 8, true, nullptr,
                                        c.to > 0 ? c.to : -1, c.to > 0 ? 32 : -1, index_) <= 0) {
            first_ = last_ = -1;
            return true;
        }
        first_ = last_ = -1;
        std::size_t walked = 0;
        for (bool more = rows.moveFirst(); more; more = rows.moveNext(), ++walked) {
            if (Stop(walked, rows.getCount())) return false;
            const unsigned char* p = rows.getCurrentRecord();
            const std::int32_t session = le::GetI32(p + 4);
            if (first_ == -1) first_ = session;
            last_ = session;
            if (c.kind == 4) dated_.push_back(session);
        }
        return true;
    }

    // Every session's cookie and user numbers, read in one pass over CLPATH_MASTER: the
    // condition selects a session once per row it stands behind, so one indexed select per
    // visit would read the same pages again and again. A session met twice keeps its first record.
    void LoadSessionIdentities() {
        identitiesLoaded_ = true;
        if (masterFields_.empty()) store_.getFieldsFromTable(clp_, kClickPathMasterTable, masterFields_);
        if (masterFields_.empty()) return;
        DBResultSet all(masterFields_);
        if (store_.select(clp_, kClickPathMasterTable, all.getRecordSize(), all) != 0) return;
        identities_.reserve(all.getCount());
        for (bool more = all.moveFirst(); more; more = all.moveNext()) {
            const unsigned char* p = all.getCurrentRecord();
            identities_.try_emplace(le::GetI32(p + 4), le::GetI32(p + 12), le::GetI32(p + 16));
        }
    }

    std::string SessionUser(std::int32_t session) {
        if (!identitiesLoaded_) LoadSessionIdentities();
        const auto found = identities_.find(session);
        if (found == identities_.end()) return {};
        const auto [cookie, name] = found->second;
        std::string id;
        if (cookie > 0)
            if (auto t = cookies_.find(cookie); t != cookies_.end())
                if (auto u = cookieUsers_.find(t->second); u != cookieUsers_.end()) id = u->second;
        if (name > 0)
            if (auto t = names_.find(name); t != names_.end())
                if (auto u = nameUsers_.find(t->second); u != nameUsers_.end()) id = u->second;
        return id;
    }

    bool HitsMatch(std::int32_t session) {
        if (detailFields_.empty() &&
            store_.getFieldsFromTable(clp_, kClickPathDetailTable, detailFields_) != 0)
            return false;
        DBResultSet hits(detailFields_);
        if (store_.selectFromIndex(clp_, kClickPathDetailTable, hits, &session, 1, true) <= 0) return false;
        const std::string& text = r_.condition.value;
        for (bool more = hits.moveFirst(); more; more = hits.moveNext()) {
            const unsigned char* p = hits.getCurrentRecord();
            const std::int32_t query = le::GetI32(p + 36), url = le::GetI32(p + 16);
            const auto& map = query < 0 ? pages_ : queries_;
            const auto t = map.find(query < 0 ? url : query);
            if (t != map.end() && t->second.find(text) != std::string::npos) return true;
        }
        return false;
    }

    bool Add(std::int32_t session) {
        ++selected_;
        const std::string id = SessionUser(session);
        if (!id.empty()) users_[id].sessions.insert(session);
        return true;
    }

    bool Select() {
        const CustomCondition& c = r_.condition;
        if (first_ == -1 && last_ == -1) return true;
        if (c.kind == 4) {
            std::size_t done = 0;
            for (std::int32_t session : dated_) {
                if (Stop(done++, dated_.size())) return false;
                if (HitsMatch(session)) Add(session);
            }
            return true;
        }
        const std::int32_t report = c.kind == 1 ? 40 : 6;
        auto reader = ResultReader::Open(r_.resultStore, report, nullptr);
        if (!reader) return true; // no result store or no such report: nobody
        auto rows = reader->ReadAllRows();
        if (!rows) return true;
        // The reference file is read and indexed once, not once per matching row.
        std::vector<unsigned char> refs;
        ReadClickPathRefsBuffer(report, r_.resultStore, r_.cumulative, refs);
        const ClickPathRowSpans spans = IndexClickPathRefs(report, refs);
        std::size_t done = 0;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if (Stop(done++, rows->size())) return false;
            const std::string text(rows->Text(i, 0));
            if (text.find(c.value) == std::string::npos) continue;
            const auto span = spans.find(rows->Key(i));
            if (span == spans.end()) continue;
            for (std::size_t k = 0; k < span->second.second; ++k) {
                const std::int32_t session = le::GetI32(refs.data() + 4 * (span->second.first + k));
                if (session < first_) continue;
                if (session > last_) break;
                if (Stop(done++, rows->size())) return false;
                Add(session);
            }
        }
        return true;
    }

    const CustomReportRequest& r_;
    fs::path clp_;
    fs::path index_;
    DBInterface store_;
    FieldList masterFields_, detailFields_;
    bool identitiesLoaded_ = false;
    std::unordered_map<std::int32_t, std::pair<std::int32_t, std::int32_t>> identities_; // cookie, user
    std::map<std::int32_t, std::string> queries_, pages_, cookies_, names_;
    IdentityUserMap cookieUsers_, nameUsers_;
    UserDetailsMap details_;
    std::map<std::string, CustomReportUser> users_;
    std::vector<std::int32_t> dated_;
    std::int64_t selected_ = 0;
    std::int32_t first_ = 0, last_ = std::numeric_limits<std::int32_t>::max();
};

} // namespace

bool ParseDateText(std::string_view text, bool endOfDay, std::int32_t& seconds) {
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    int year = 0;
    std::size_t i = 0;
    for (; i < 4 && i < text.size(); ++i) {
        if (!digit(i)) return false;
        year = year * 10 + (text[i] - '0');
    }
    int parts[2] = {};
    for (int& part : parts) {
        while (i < text.size() && !digit(i))
            ++i;
        if (i >= text.size()) return false;
        for (; digit(i); ++i)
            part = std::min(part * 10 + (text[i] - '0'), 100000);
    }
    if (year - 1900 > 200 || parts[0] - 1 > 11 || parts[1] > 32) return false;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = parts[0] - 1;
    t.tm_mday = parts[1];
    if (endOfDay) t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 59;
    seconds = DateToSeconds(t);
    return true;
}

CustomReportBuild BuildCustomReport(const CustomReportRequest& request) { return Builder(request).Run(); }

bool WriteCustomReport(const fs::path& customStore, const fs::path& refsFile,
                       const std::vector<std::string>& columns, const CustomReportBuild& build) {
    std::string refs(8, '\0');
    le::PutI32(refs.data(), 42);
    std::int32_t length = 0;
    for (const auto& [id, user] : build.users) {
        if (user.row <= 0) continue;
        char head[8];
        le::PutI32(head, user.row);
        le::PutI32(head + 4, static_cast<std::int32_t>(user.sessions.size()));
        refs.append(head, 8);
        for (std::int32_t s : user.sessions) {
            char v[4];
            le::PutI32(v, s);
            refs.append(v, 4);
        }
        length += static_cast<std::int32_t>(user.sessions.size()) + 2;
    }
    le::PutI32(refs.data() + 4, length);

    const fs::path written = ReplacementName(customStore);
    bool ok = false;
    {
        DBInterface store;
        FieldList fields{PrimaryKeyField()};
        for (const std::string& c : columns)
            fields.emplace_back(FT_TEXT, kCustomValueWidth, c);
        const int size = 4 + kCustomValueWidth * static_cast<int>(columns.size());
        std::string block;
        for (const std::string& r : build.records)
            block += r;
        ok = store.createDatabase(written) == 0 && store.openDatabase(written) == 0 &&
             store.createTable(written, "r_42", fields) == 0 &&
             (build.records.empty() ||
              store.insertRecordBlock(written, "r_42", reinterpret_cast<const unsigned char*>(block.data()),
                                      build.records.size(), size) == 0);
        store.closeDatabase(written);
    }
    std::error_code ec;
    if (!ok) {
        fs::remove(written, ec);
        return false;
    }
    const fs::path refsWritten = ReplacementName(refsFile);
    {
        std::ofstream out(refsWritten, std::ios::binary);
        out.write(refs.data(), static_cast<std::streamsize>(refs.size()));
        ok = static_cast<bool>(out.flush());
    }
    if (!ok || !CommitReplacement(written, customStore)) {
        fs::remove(written, ec);
        fs::remove(refsWritten, ec);
        return false;
    }
    return CommitReplacement(refsWritten, refsFile);
}

} // namespace quarn
