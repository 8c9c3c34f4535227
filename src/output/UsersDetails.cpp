#include "output/UsersDetails.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/GlobalReports.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"
#include "util/ClientAddress.h"
#include "util/IPV6sorter.h"
#include "visitors/IdentityQueries.h"

namespace fs = std::filesystem;

namespace quarn {

namespace {

struct Keyword {
    const char* text;
    int type;
};
// Tested in this order: USER_ID_NUMBER is a user id, IP_NUMBER a number, AUTH_TIME a user name.
constexpr Keyword kKeywords[] = {{"USER_ID", kDetailUserId}, {"COOKIE", kDetailCookie},
                                 {"AUTH", kDetailAuth},      {"TIME", kDetailTime},
                                 {"STRING", kDetailString},  {"STR_TYPE", kDetailString},
                                 {"NUMBER", kDetailNumber},  {"IP", kDetailIp},
                                 {"YES/NO", kDetailYesNo},   {"YES_NO_TYPE", kDetailYesNo}};

constexpr LookupTableLayout kCookieNumbers{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};
constexpr int kFirstDateOffset = 32;

std::string Format(const char* format, auto... values) {
    char text[1200];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Whole lines, a final CR dropped.
std::vector<std::string> ReadLines(const fs::path& file, bool& opened) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    opened = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Splits at commas outside double quotes; the quotes themselves are dropped.
std::vector<std::string> SplitQuoted(std::string_view line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> out;
    std::string item;
    for (char c : list) {
        if (c == ',') {
            if (!item.empty()) out.push_back(std::move(item));
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty()) out.push_back(std::move(item));
    return out;
}

// Replaces the file whole, readable by its owner only.
bool WriteOwnerOnly(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return ReplacePrivateFileContents(file, bytes);
}

// The file's bytes, or nothing when there is no such file.
std::optional<std::string> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ReadIdentityFile(const fs::path& file, IdentityUserMap& map) {
    bool opened = false;
    for (const std::string& line : ReadLines(file, opened)) {
        std::vector<std::string> f = SplitQuoted(line);
        if (f[0].empty() || f.size() < 2) continue;
        map.try_emplace(f[0], f[1]);
    }
}

bool WriteIdentityFile(const fs::path& file, const IdentityUserMap& map) {
    std::string bytes;
    for (const auto& [key, id] : map)
        bytes += key + ',' + id + '\n';
    return WriteOwnerOnly(file, bytes);
}

void AppendUtf16(std::string& bytes, std::u16string_view text) {
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
}

std::size_t UserIdField(const std::vector<std::string>& header) {
    std::vector<int> types;
    std::string error;
    TypeHeader(header, types, error);
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i] == kDetailUserId) return i;
    return 0;
}

} // namespace

std::vector<std::string> SplitHeader(std::string_view line, char separator) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    if (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

bool TypeHeader(const std::vector<std::string>& fields, std::vector<int>& types, std::string& error) {
    types.clear();
    for (const std::string& field : fields) {
        int type = 0;
        for (const Keyword& k : kKeywords)
            if (field.find(k.text) != std::string::npos) {
                type = k.type;
                break;
            }
        if (type == 0) {
            error = "Error in the file header:" + field;
            return false;
        }
        types.push_back(type);
    }
    return true;
}

bool ParseDetailTime(std::string_view text, std::int32_t& seconds) {
    int values[6] = {};
    std::size_t i = 0;
    for (; i < 4; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        values[0] = values[0] * 10 + (text[i] - '0');
    }
    for (int run = 1; run < 6; ++run) {
        const std::size_t start = i;
        while (i < text.size() && (text[i] < '0' || text[i] > '9'))
            ++i;
        if (i == start || i >= text.size()) return false;
        int v = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            v = std::min(v * 10 + (text[i] - '0'), 100000);
        values[run] = v;
    }
    if (values[0] > 2100 || values[1] > 12 || values[2] > 31 || values[3] > 23 || values[4] > 59 ||
        values[5] > 59)
        return false;
    std::tm t{};
    t.tm_year = values[0] - 1900;
    t.tm_mon = values[1] - 1;
    t.tm_mday = values[2];
    t.tm_hour = values[3];
    t.tm_min = values[4];
    t.tm_sec = values[5];
    seconds = DateToSeconds(t);
    // Outside the calendar there is no time to store.
    return seconds != kUnknownTime && seconds >= 0;
}

bool SplitLine(std::string_view line, char separator, const std::vector<int>& types,
               std::vector<std::string>& fields, std::string& error) {
    fields.clear();
    std::string current;
    bool quoted = false;
    auto end = [&]() {
        const std::size_t k = fields.size();
        if (k < types.size() && types[k] == kDetailTime && !current.empty()) {
            std::int32_t seconds = 0;
            if (!ParseDetailTime(current, seconds)) {
                error = "Wrong date format: " + current;
                return false;
            }
            current = std::to_string(static_cast<std::uint32_t>(seconds));
        }
        fields.push_back(std::move(current));
        current.clear();
        return true;
    };
    for (char c : line) {
        if (c == separator) {
            quoted = false;
            if (!end()) return false;
        } else if (c == '"' && (quoted || current.empty())) {
            quoted = true;
        } else {
            current += c;
        }
    }
    // A final separator has already begun the empty last field.
    if (!end()) return false;
    if (fields.size() != types.size()) {
        error = Format(" Nb fields in the header:%ld Nb fields in the current line:%ld",
                       static_cast<long>(types.size()), static_cast<long>(fields.size()));
        return false;
    }
    return true;
}

bool VisitorStarts::Load(DBInterface& store, const fs::path& clickPathStore) {
    starts_.clear();
    FieldList fields;
    if (store.getFieldsFromTable(clickPathStore, kClickPathMasterTable, fields) != 0) return false;
    DBResultSet rows(fields);
    if (rows.getRecordSize() < kFirstDateOffset + 4) return false;
    if (store.select(clickPathStore, kClickPathMasterTable, rows.getRecordSize(), rows) != 0) return false;
    starts_.reserve(rows.getCount());
    for (bool more = rows.moveFirst(); more; more = rows.moveNext()) {
        const unsigned char* p = rows.getCurrentRecord();
        starts_.push_back(
            {le::GetI32(p + kFirstDateOffset), le::GetU32(p + 20), le::GetI32(p + 12), le::GetI32(p + 16)});
    }
    // FIRST_DATE order, sessions of one second in store order, as the store's index has them.
    std::stable_sort(starts_.begin(), starts_.end(),
                     [](const Start& a, const Start& b) { return a.firstDate < b.firstDate; });
    return true;
}

bool VisitorStarts::MatchVisitor(std::int32_t time, std::string_view address, IPV6sorter& ipv6,
                                 std::int32_t& cookieNumber, std::int32_t& userNumber) const {
    bool ok = false;
    std::string ipv6Text;
    std::uint32_t number = ParseIpAddress(address, ok, ipv6Text);
    if (!ok) return false;
    if (!ipv6Text.empty() && !ipv6.GetNumber(ipv6Text, number, false)) return false;
    const std::int64_t from = static_cast<std::int64_t>(time) - 1800,
                       to = static_cast<std::int64_t>(time) + 600;
    auto s = std::lower_bound(starts_.begin(), starts_.end(), from,
                              [](const Start& a, std::int64_t t) { return a.firstDate < t; });
    for (; s != starts_.end() && s->firstDate <= to; ++s) {
        if (s->address != number) continue;
        cookieNumber = s->cookie;
        userNumber = s->user;
        return true;
    }
    return false;
}

UsersDetailsFiles UsersDetailsFiles::OfDataFolder(const fs::path& dataFolder) {
    return UsersDetailsFiles(dataFolder / "db");
}

void UsersDetailsFiles::ReadCookieUserIds(IdentityUserMap& map) const {
    ReadIdentityFile(CookieUserIdsPath(), map);
}
void UsersDetailsFiles::ReadAuthUserIds(IdentityUserMap& map) const {
    ReadIdentityFile(AuthUserIdsPath(), map);
}

void UsersDetailsFiles::ReadUserIds(UserIdMap& map) const {
    bool opened = false;
    for (const std::string& line : ReadLines(UserIdsPath(), opened)) {
        std::vector<std::string> f = SplitQuoted(line);
        if (f[0].empty()) continue;
        UserIdRecord& record = map[f[0]];
        if (f.size() > 1)
            for (std::string& c : SplitList(f[1]))
                record.cookies.insert(std::move(c));
        if (f.size() > 2)
            for (std::string& u : SplitList(f[2]))
                record.authUsers.insert(std::move(u));
    }
}

void UsersDetailsFiles::ReadMainTable(UserDetailsMap& map, std::vector<std::string>& header,
                                      bool rows) const {
    std::ifstream in(MainTablePath(), std::ios::binary);
    if (!in) return;
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string bytes = whole.str();
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields(1);
    std::u16string field;
    bool any = false;
    auto endField = [&] {
        fields.back() = Utf16ToAnsi(field);
        field.clear();
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (c == u'\n') {
            endField();
            lines.push_back(std::move(fields));
            fields.assign(1, {});
            any = false;
            if (!rows && lines.size() == 1) break;
        } else if (c == u'\t') {
            endField();
            fields.emplace_back();
        } else {
            field += c;
            any = true;
        }
    }
    if (any || fields.size() > 1) {
        endField();
        lines.push_back(std::move(fields));
    }
    if (lines.empty()) return;
    header.insert(header.end(), lines[0].begin(), lines[0].end());
    if (!rows) return;
    const std::size_t key = UserIdField(lines[0]);
    for (std::size_t l = 1; l < lines.size(); ++l)
        if (key < lines[l].size()) map.try_emplace(lines[l][key], std::move(lines[l]));
}

bool UsersDetailsFiles::WriteUserIds(const UserIdMap& map) const {
    std::string bytes;
    for (const auto& [id, record] : map) {
        bytes += id + ",\"";
        bool first = true;
        for (const std::string& c : record.cookies)
            bytes += (first ? "" : ",") + c, first = false;
        bytes += "\",\"";
        first = true;
        for (const std::string& u : record.authUsers)
            bytes += (first ? "" : ",") + u, first = false;
        bytes += "\"\n";
    }
    return WriteOwnerOnly(UserIdsPath(), bytes);
}

bool UsersDetailsFiles::WriteCookieUserIds(const IdentityUserMap& map) const {
    return WriteIdentityFile(CookieUserIdsPath(), map);
}
bool UsersDetailsFiles::WriteAuthUserIds(const IdentityUserMap& map) const {
    return WriteIdentityFile(AuthUserIdsPath(), map);
}

bool UsersDetailsFiles::WriteMainTable(const UserDetailsMap& map,
                                       const std::vector<std::string>& header) const {
    std::string bytes;
    auto line = [&](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) AppendUtf16(bytes, u"\t");
            std::u16string text = AnsiToUtf16(fields[i]);
            for (char16_t& c : text)
                if (c == u'\t' || c == u'\n') c = u' ';
            AppendUtf16(bytes, text);
        }
        AppendUtf16(bytes, u"\n");
    };
    line(header);
    for (const auto& [id, fields] : map)
        line(fields);
    return WriteOwnerOnly(MainTablePath(), bytes);
}

UsersImportResult ImportUsers(const UsersImportRequest& request, UsersImportProgress& progress) {
    UsersImportResult result;
    const UsersDetailsFiles files(request.detailsFolder);
    DBInterface store;
    const fs::path& clp = request.clickPathStore;
    if (clp.empty() || !fs::is_regular_file(clp) || store.openDatabase(clp) < 0) {
        ShowMessage("You need to scan your log file(s) before to use this option", MsgIcon::Exclamation);
        return result;
    }
    std::map<std::int32_t, std::string> cookieTexts, userTexts;
    if (store.getTableStatus(clp, kCookiesTable) == 0) {
        store.selectDatabase(clp);
        ReadNumberedTexts(store, kCookieNumbers,
                          [&](std::int32_t n, std::string_view t) { cookieTexts[n] = t; });
    }
    if (store.getTableStatus(clp, kRegUsersTable.table) == 0) {
        store.selectDatabase(clp);
        ReadNumberedTexts(store, kRegUsersTable,
                          [&](std::int32_t n, std::string_view t) { userTexts[n] = t; });
    }
    UserDetailsMap details;
    std::vector<std::string> storedHeader;
    files.ReadMainTable(details, storedHeader, true);
    IPV6sorter ipv6(request.resultFolder, false);

    bool opened = false;
    std::vector<std::string> lines = ReadLines(request.file, opened);
    if (!opened || fs::is_directory(request.file)) {
        ShowMessage("Invalid file name:" + request.file.string() +
                        ". Double click on the file that you wish to select.",
                    MsgIcon::Exclamation);
        return result;
    }
    std::vector<std::string> header =
        lines.empty() ? std::vector<std::string>{""} : SplitHeader(lines[0], request.separator);
    if (header != storedHeader) {
        details.clear();
        storedHeader.clear();
    }
    std::vector<int> types;
    std::string error;
    if (!TypeHeader(header, types, error)) {
        ShowMessage(error, MsgIcon::Exclamation);
        return result;
    }
    std::vector<std::vector<std::string>> rows;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> fields;
        if (!SplitLine(lines[l], request.separator, types, fields, error)) {
            ShowMessage(Format("error on line %d", static_cast<int>(l + 1)) + error, MsgIcon::Exclamation);
            return result;
        }
        rows.push_back(std::move(fields));
    }
    result.lines = static_cast<std::int32_t>(rows.size());
    auto column = [&](int type) {
        int found = -1;
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i] == type) found = static_cast<int>(i);
        return found;
    };
    const int idColumn = column(kDetailUserId), cookieColumn = column(kDetailCookie),
              authColumn = column(kDetailAuth), ipColumn = column(kDetailIp),
              timeColumn = column(kDetailTime);
    if (idColumn < 0) {
        result.completed = true;
        progress.percent = 100;
        return result;
    }
    // The sessions' first hits are read once: the store and its indexes stay as the views need them.
    VisitorStarts starts;
    const bool canMatch = ipColumn >= 0 && timeColumn >= 0 &&
                          StoreHasTable(store, clp, kClickPathMasterTable) && starts.Load(store, clp);
    UserIdMap users;
    auto text = [](const std::vector<std::string>& row, int c) { return c < 0 ? std::string() : row[c]; };
    if (cookieColumn >= 0 || authColumn >= 0) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (progress.cancel) return result;
            progress.percent = static_cast<int>(r * 100 / rows.size());
            const std::vector<std::string>& row = rows[r];
            const std::string id = text(row, idColumn);
            std::string cookie = text(row, cookieColumn), user = text(row, authColumn);
            details.try_emplace(id, row);
            bool hasCookie = cookie.size() >= 2, hasUser = user.size() >= 2;
            if (!hasCookie && !hasUser && ipColumn >= 0 && timeColumn >= 0) {
                const std::string address = text(row, ipColumn);
                const std::int32_t time =
                    static_cast<std::int32_t>(std::strtoul(text(row, timeColumn).c_str(), nullptr, 10));
                std::int32_t cookieNumber = 0, userNumber = 0;
                if (canMatch && starts.MatchVisitor(time, address, ipv6, cookieNumber, userNumber)) {
                    if (cookieNumber > 0 && cookieTexts.count(cookieNumber))
                        cookie = cookieTexts[cookieNumber];
                    if (userNumber > 0 && userTexts.count(userNumber)) user = userTexts[userNumber];
                    hasCookie = cookie.size() >= 2;
                    hasUser = user.size() >= 2;
                } else {
                    std::tm t{};
                    SecondsToDate(time, t);
                    result.messages.push_back(Format(
                        "Cannot assign a cookie/reg number for:%s at %d/%d/%d %d:%d:%d", address.c_str(),
                        t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec));
                }
            }
            if (!hasCookie && !hasUser) {
                result.messages.push_back("Cannot assign cookie");
                continue;
            }
            UserIdRecord& record = users[id];
            if (hasCookie) record.cookies.insert(cookie);
            if (hasUser) record.authUsers.insert(user);
        }
    }
    if (progress.cancel) return result;
    store.closeDatabase(clp);
    IdentityUserMap cookies, names;
    for (const auto& [id, record] : users) {
        for (const std::string& c : record.cookies)
            cookies.try_emplace(c, id);
        for (const std::string& u : record.authUsers)
            names.try_emplace(u, id);
    }
    files.ReadUserIds(users);
    files.ReadCookieUserIds(cookies);
    files.ReadAuthUserIds(names);
    // The four files only make sense together: when one cannot be written, the ones already
    // replaced get their previous bytes back, so a failed import leaves the earlier state whole.
    const std::vector<fs::path> paths = {files.UserIdsPath(), files.CookieUserIdsPath(),
                                         files.AuthUserIdsPath(), files.MainTablePath()};
    std::vector<std::optional<std::string>> previous;
    for (const fs::path& path : paths)
        previous.push_back(FileBytes(path));
    const bool written = files.WriteUserIds(users) && files.WriteCookieUserIds(cookies) &&
                         files.WriteAuthUserIds(names) && files.WriteMainTable(details, header);
    if (!written) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::error_code ec;
            if (previous[i])
                WriteOwnerOnly(paths[i], *previous[i]);
            else
                fs::remove(paths[i], ec);
        }
        ShowMessage("Cannot write the users' details files in " + paths.front().parent_path().string(),
                    MsgIcon::Exclamation);
        return result;
    }
    result.users = static_cast<std::int32_t>(users.size());
    result.completed = true;
    progress.percent = 100;
    return result;
}

} // namespace quarn
