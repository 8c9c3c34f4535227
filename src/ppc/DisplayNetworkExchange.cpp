#include "ppc/DisplayNetworkExchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

#include "platform/Messages.h"
#include "platform/SettingsDatabase.h"
#include "ppc/WebServiceLink.h"
#include "util/Calendar.h"
#include "util/UrlEncoding.h"

namespace quarn {

namespace {

// Calendar seconds of "year/month/day" at 00:00:00; 0 for a text that is no date.
std::int32_t DayOfText(const std::string& text) {
    int year = 0, month = 0, day = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d", &year, &month, &day) != 3 || month < 1 || month > 12 ||
        day < 1 || day > 31)
        return 0;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    return DateToSeconds(t);
}

std::string Stamp(const std::filesystem::path& file) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec) return "0";
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

// Names the record form cannot carry, and the placeholders of unknown sites.
bool Sendable(const std::string& name) {
    return name != "-" && name != "Undetermined" && name.find_first_of("[]&=+") == std::string::npos;
}

// The share of a referrer's visitors that stayed, against the share over all display visitors, in %.
long RelativeStay(std::int32_t stayed, std::int32_t visitors, double overall) {
    if (visitors <= 0 || overall <= 0) return 0;
    return static_cast<long>(static_cast<double>(stayed) / visitors / overall * 100.0);
}

void AppendRecord(std::string& body, const std::string& name, long clicks, long visitors, long a, long b) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "+%ld+%ld+%ld%+ld]", clicks, visitors, a, b);
    body += "[" + name + numbers;
}

constexpr const char* kQuestion =
    "In order to detect possible click farms and evaluate more accuratly the quality of your referers,Quarn "
    "can "
    "rely on the history of other customers who are using the Display Network.\n However this means that in "
    "exchange, you accept to transmit some of your data to the website ";
constexpr const char* kQuestionEnd =
    ", in this case:\n the name of your referrers/publishers from the Display Network and the average time "
    "that "
    "such visitors spent on your site.\n Do you want to proceed and send/collect such data? ";

void RunReported(SettingsDatabase& db, const std::string& sql, const DbParams& params) {
    DbError error;
    if (!db.TryExecute(sql, params, &error)) ShowDaoException(error);
}

} // namespace

std::string DisplayExchangeRecords(const PaidVisitorData& visitors, const AdAccountFigures* adStats,
                                   std::size_t& records) {
    constexpr std::size_t kFormHead = 6; // "value="
    std::string body;
    records = 0;
    std::set<std::string> written;
    const auto full = [&] { return kFormHead + body.size() > kDisplayExchangeBodyLimit; };
    for (const auto& [key, figures] : visitors.displayReferrerStats) {
        if (full()) break;
        const std::string name = key.substr(0, kDisplayExchangeNameLimit);
        if (!Sendable(name) || !written.insert(name).second) continue;
        AppendRecord(body, name, figures.clicks, figures.visitors,
                     RelativeStay(figures.over120, figures.visitors, visitors.displayShareOver120),
                     RelativeStay(figures.over180, figures.visitors, visitors.displayShareOver180));
        ++records;
    }
    if (adStats && adStats->sites.size() > 1) {
        for (const auto& [key, figures] : adStats->sites) {
            if (full()) break;
            const std::string name = key.substr(0, kDisplayExchangeNameLimit);
            if (name == "Total" || !Sendable(name) || visitors.displayReferrerStats.count(key) != 0 ||
                !written.insert(name).second)
                continue;
            AppendRecord(body, name, 0, 1, 0, 0);
            ++records;
        }
    }
    return body;
}

bool DisplayPeriodOverlaps(std::int32_t storedFrom, std::int32_t storedTo, std::int32_t from,
                           std::int32_t to) {
    if (storedFrom <= from && to <= storedTo) return true;
    const std::int64_t overlap =
        std::max<std::int64_t>(0, std::int64_t{std::min(to, storedTo)} - std::max(from, storedFrom));
    return static_cast<double>(overlap) > 0.3 * (static_cast<double>(to) - from);
}

DisplayExchangeResult ExchangeDisplayNetworkStats(const DisplayExchangeInput& input,
                                                  const DisplayExchangeServices& services) {
    DisplayExchangeResult result;
    if (!services.link || !input.visitors) return result;
    const std::int32_t from = DayOfText(input.firstDateText);
    const std::int32_t to = DayOfText(input.lastDateText);

    SettingsDatabase db;
    try {
        db.Open(input.confMdb);
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        result.outcome = DisplayExchangeOutcome::NotOpened;
        return result;
    }

    bool tableMissing = false;
    std::int64_t storedFrom = -1, storedTo = -1;
    std::string previousStamp;
    try {
        for (DbRecordset rows(db, "SELECT * from  [last_adword_range];"); !rows.IsEOF(); rows.MoveNext()) {
            if (rows.Ansi(0) != input.siteDomain) continue;
            storedFrom = std::atoll(rows.Ansi(1).c_str());
            storedTo = std::atoll(rows.Ansi(2).c_str());
            previousStamp = rows.Ansi(3);
        }
    } catch (const DbException&) {
        tableMissing = true;
    }

    bool due = storedFrom == -1 || !DisplayPeriodOverlaps(static_cast<std::int32_t>(storedFrom),
                                                          static_cast<std::int32_t>(storedTo), from, to);
    const int permission = services.loadPermission ? services.loadPermission() : 0;
    bool granted = permission == 1;
    bool refused = false;
    if (due) {
        if (permission == -2) {
            due = granted = false;
            refused = true;
        } else if (permission != 1) {
            if (AskYesNo(kQuestion + services.serviceName + kQuestionEnd)) {
                if (services.savePermission) services.savePermission(1);
            } else {
                if (services.savePermission) services.savePermission(-1);
                due = granted = false;
                refused = true;
            }
        }
    }

    const std::string stamp = Stamp(input.paidVisitorFile);
    const std::string fromText = std::to_string(from), toText = std::to_string(to);
    if (storedFrom == -1 && (due || granted)) {
        if (tableMissing)
            RunReported(db,
                        "CREATE TABLE last_adword_range (website Text(255),date1 Text(20), date2 Text(20), "
                        "last_access Text(15));",
                        {});
        RunReported(
            db, "INSERT INTO [last_adword_range] (website, date1, date2, last_access) VALUES (?, ?, ?, ?);",
            {input.siteDomain, fromText, toText, stamp});
    }
    bool goOn = due || granted;
    if (stamp == previousStamp) {
        goOn = due;
        granted = false;
    }
    if (!goOn) {
        result.outcome = refused ? DisplayExchangeOutcome::Refused : DisplayExchangeOutcome::NothingNew;
        return result;
    }

    const std::string records = DisplayExchangeRecords(*input.visitors, input.adStats, result.records);
    if (result.records == 0) {
        result.outcome = DisplayExchangeOutcome::NoNames;
        return result;
    }
    result.servicePath = due ? "/display_nw.php" : "/display_nw_no_update.php";
    std::map<std::string, std::int32_t> reply;
    services.link->PostDisplayNetworkData("value=" + PercentEncode(records), reply, result.servicePath);
    result.outcome = DisplayExchangeOutcome::Sent;
    RunReported(db, "UPDATE [last_adword_range] SET date1 = ?, date2 = ?, last_access = ? WHERE website = ?;",
                {fromText, toText, stamp, input.siteDomain});
    db.Close();

    // What comes back is data: names within their column, scores within 0 to 10.
    std::map<std::string, std::int16_t> scores;
    for (const auto& [name, score] : reply)
        scores.emplace(name.substr(0, kDisplayExchangeNameLimit),
                       static_cast<std::int16_t>(std::clamp(score, 0, 10)));
    result.scoresStored = scores.size();
    if (!scores.empty() && services.saveScores) services.saveScores(scores);
    return result;
}

} // namespace quarn
