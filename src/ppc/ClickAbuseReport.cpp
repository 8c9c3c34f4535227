#include "ppc/ClickAbuseReport.h"

#include <cstdio>
#include <ctime>

#include "output/HtmlText.h"
#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "ppc/ClickAbuseLayout.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr std::array<ClickAbuseViewName, kClickAbuseViewCount> kViewNames{{
    {"All", "all"},
    {"By IPs", "ips"},
    {"By Cookies", "cookies"},
    {"By Countries (top 10)", "countries-top10"},
    {"By Countries (All)", "countries-all"},
    {"Failure to load images", "images"},
    {"By Referrers", "referrers"},
    {"By Proxies", "proxies"},
    {"By Browsers", "browsers"},
    {"By Cities", "cities"},
    {"By Regions", "regions"},
}};

constexpr std::size_t kMinimumGroup = 4;
constexpr std::size_t kMinimumTranslatorEntries = 5;

std::string DayText(std::int32_t seconds) {
    std::tm t{};
    SecondsToDate(seconds, t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%2.2d/%2.2d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

std::string TableHeadLine(const char* first, const char* third) {
    std::string line = "BEGIN_TABLE_FORMAT";
    for (const char* cell : {first, "time       ", third, "country     ", "specificity",
                             "               referrer", "      target page", "gclid                 "}) {
        if (cell != first) line += '\t';
        line += cell;
    }
    return line + "\n";
}

std::string HtmlTableHead(const char* opening, const char* caption, const std::string& htmlDate) {
    return std::string(opening) + "<TBODY> <TR> <TH align=middle bgColor=#c0c0c0 colSpan=9>" + caption +
           "<br><i> (" + htmlDate + ")</i></TH></TR>";
}

std::string HtmlColumnRow(const char* identity, const char* other) {
    return std::string("<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>*</FONT></TH>\n") +
           "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>" + identity + "</FONT></TH>\n " +
           "<TH align=middle bgColor=#ff0000 colSpan=1 width=\"120\"><FONT size=-1>day</FONT></TH>\n" +
           "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>" + other + "</FONT></TH>\n" +
           "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>country</FONT></TH>\n" +
           "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>staus<br></FONT></TH>\n" +
           "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>referer</FONT></TH>\n" +
           "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>target page</FONT></TH>\n" +
           "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>gclid</FONT></TH>\n" +
           "</TR><TR><TH height=4></TH></TR>";
}

// The section builders write Windows-1252 and the report holds UTF-8: what a builder appended
// to any view is converted once it returns.
template <class Build> void BuildInUtf8(ClickAbuseReport& report, Build&& build) {
    std::array<std::array<std::size_t, 3>, kClickAbuseViewCount> before{};
    for (std::size_t i = 0; i < kClickAbuseViewCount; ++i)
        before[i] = {report.views[i].text.size(), report.views[i].csv.size(), report.views[i].html.size()};
    build();
    for (std::size_t i = 0; i < kClickAbuseViewCount; ++i) {
        SectionTexts& v = report.views[i];
        std::string* forms[] = {&v.text, &v.csv, &v.html};
        for (std::size_t f = 0; f < 3; ++f) {
            const std::size_t from = std::min(before[i][f], forms[f]->size());
            forms[f]->replace(from, std::string::npos, AnsiToUtf8(std::string_view(*forms[f]).substr(from)));
        }
    }
}

constexpr const char* kHtmlTableEnd = "</TR> <TR> <TH height=4></TH></TR></TBODY></TABLE></CENTER>";
constexpr const char* kNoPatternCsv = "\"\",,\"No specific pattern detected\"\n\n";

bool HasCookie(const ClickAbuseRecord& record) { return record.cookie.size() >= 2; }

void Status(const ClickAbuseFrameInput& input, const std::string& text) {
    if (input.status) input.status(text);
}

std::string Share(const char* format, std::int64_t part, std::int64_t rest) {
    if (part + rest < 1) return {};
    char buf[128];
    std::snprintf(buf, sizeof buf, format,
                  static_cast<double>(part) / static_cast<double>(part + rest) * 100.0);
    return buf;
}

class Frame {
  public:
    Frame(const ClickAbuseFrameInput& input, ClickAbuseReport& report)
        : in_(input), out_(report), rows_(input.rows) {}

    void Title() {
        const char* variant = in_.reportId == kPaidSearchReportId ? "(paid search phrases only)\n\n"
                              : in_.reportId == kDisplayNetworkReportId
                                  ? "(display network)\n\n"
                                  : "(paid external referrers only)\n\n";
        const std::string from = DayText(in_.maps->periodStart);
        const std::string to = DayText(in_.maps->periodEnd);
        htmlDate_ = " from " + from + " to " + to;
        SectionTexts& all = out_.View(ClickAbuseView::All);
        all.text =
            std::string("\t\t\t\tReport - Click Abuse Pattern ") + variant + "\t\t\t     from " + from +
            " to " + to +
            "\n\n***IT IS HIGHLY RECOMMANDED TO CHANGE YOUR SERVER CONFIG TO STORE YOUR GOOGLE ANALYTICS "
            "COOKIES IN YOUR***\n*** LOG FILE(S). COOKIES CAN HELP TO DETECT BOTS OR MULTIPLE VISITS FROM "
            "PEOPLE WITH A DYNAMIC IP***\n\n";
        all.csv =
            "\"\",\"Report - Click Abuse Pattern\"\n\n\"\",\"     from " + from + " to " + to + "\"\n\n";
        SectionTexts& ips = out_.View(ClickAbuseView::Ips);
        ips.text = all.text;
        ips.csv = all.csv;
    }

    void Addresses() {
        SectionTexts rows;
        rows.html = HtmlColumnRow("IP", "cookie");
        bool nc = false;
        std::vector<ClickAbuseRecord> group;
        std::multimap<std::int32_t, const ClickAbuseRecord*> proxyClicks;
        std::multimap<std::string, ClickAbuseRecord> translated;
        const auto close = [&] {
            if (group.size() >= kMinimumGroup) {
                nc = WriteVisitRows(group, rows_, rows) || nc;
                ++out_.addressGroups;
                for (const ClickAbuseRecord& r : group)
                    SetPattern(r.session, out_.patternCount);
                ++out_.patternCount;
            }
            group.clear();
        };
        const std::size_t total = in_.maps->byAddress.size();
        std::size_t done = 0;
        const std::string* previous = nullptr;
        std::string label;
        for (const auto& [address, record] : in_.maps->byAddress) {
            if (in_.proxies && in_.proxies->count(address) != 0)
                proxyClicks.emplace(record.clickTime, &record);
            if (in_.translators && in_.translators->Find(address, label)) translated.emplace(label, record);
            if (!previous || *previous != address) {
                if (!HasCookie(record)) ++cookielessVisitors_;
                close();
            }
            if (!HasCookie(record)) ++cookielessClicks_;
            group.push_back(record);
            previous = &address;
            if (++done % 500 == 0) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%3.2f%%",
                              static_cast<double>(done) / static_cast<double>(total) * 100.0);
                Status(in_, std::string("Building Report on ips: ") + buf);
            }
        }
        close();
        for (const auto& entry : proxyClicks)
            out_.proxyClicks.push_back(*entry.second);

        if (translated.size() >= kMinimumTranslatorEntries) {
            rows.text += "\nList of the visitors who used an online translator\n";
            rows.csv += "\nList of the visitors who used an online translator\n";
            std::vector<ClickAbuseRecord> entries;
            for (auto& [name, record] : translated) {
                record.specificity = name;
                entries.push_back(record);
            }
            nc = WriteVisitRows(entries, rows_, rows) || nc;
        }

        std::string intro = "The following visitors made several paid clicks; If too many of them rejected "
                            "your cookies several could "
                            "be spiders or clickbots\n                      ** each line refers to a paid "
                            "click. Visitors with less "
                            "than 4 paid clicks are not shown **\n\n"
                            "*************************************** Begining of the Report "
                            "*******************************************\n\n";
        if (nc)
            intro += "abreviation [NC?] in front of the IP: probably not charged by Google if several clicks "
                     "were done "
                     "within 60 seconds by this user\n\n";
        Assemble(ClickAbuseView::Ips, std::move(intro), rows, TableHeadLine("ip address", "cookie"),
                 "ip,time,cookie,country,specificity,referrer,\"target page\",gclid\n",
                 "      No specific pattern detected\n\n", "END_TABLE_FORMAT***End of the Report\n\n",
                 "*************************************** End of the Report "
                 "***************************************\n\n",
                 "***End of the Report\n\n");
        out_.View(ClickAbuseView::Ips).html =
            HtmlTableHead("<TABLE cellSpacing=1 cellPadding=1 width=900 border=2>",
                          "Duplicated visitors by IP adresses", htmlDate_) +
            rows.html + kHtmlTableEnd;
    }

    void Cookies() {
        Status(in_, "Buiding Report on cookies");
        VisitRowContext context = in_.rows;
        context.cookieGrouped = true;
        SectionTexts rows;
        rows.html = HtmlColumnRow("Cookie", "ip adress");
        std::vector<ClickAbuseRecord> group;
        std::int64_t cookieVisitors = 0, cookieClicks = 0;
        const auto close = [&] {
            cookieClicks += static_cast<std::int64_t>(group.size());
            if (group.size() >= kMinimumGroup) {
                WriteVisitRows(group, context, rows);
                ++out_.cookieGroups;
                std::int32_t number = -1;
                for (const ClickAbuseRecord& r : group) {
                    number = PatternOf(r.session);
                    if (number != -1) break;
                }
                if (number == -1) number = out_.patternCount++;
                for (const ClickAbuseRecord& r : group)
                    SetPattern(r.session, number);
            }
            group.clear();
        };
        const std::string* previous = nullptr;
        for (const auto& [cookie, record] : in_.maps->byCookie) {
            if (!HasCookie(record)) continue;
            if (!previous || *previous != record.cookie) {
                ++cookieVisitors;
                close();
            }
            group.push_back(record);
            previous = &record.cookie;
        }
        close();

        Assemble(ClickAbuseView::Cookies,
                 "The following visitors made several (paid) clicks and visits; all of their browser "
                 "accepted cookies. "
                 "\n\n*************************************** Begining of the Report "
                 "***************************************\n\n",
                 rows, TableHeadLine("cookie", "ip adress"),
                 "cookie,time,ip,country,specificity,referrer,\"target page\",gclid\n",
                 "\t\t\t No specific pattern detected\n\n", "END_TABLE_FORMAT\n***End of the Report\n\n",
                 "\n*************************************** End of the Report "
                 "***************************************\n\n",
                 "\n***End of the Report\n\n");

        const std::string visitors = Share("%3.2f%% of the visitors had a browser which accept cookies\n\n",
                                           cookieVisitors, cookielessVisitors_);
        const std::string clicks =
            Share("%3.2f%% of the clicks comes from visitors whose browser accept cookies\n\n", cookieClicks,
                  cookielessClicks_);
        SectionTexts& section = out_.View(ClickAbuseView::Cookies);
        section.html = HtmlTableHead("<center><TABLE cellSpacing=1 cellPadding=1 width=900 border=2>",
                                     "Duplicated visitors by cookies", htmlDate_) +
                       rows.html + kHtmlTableEnd + "<br><br><center>" + visitors + "<br>" + clicks +
                       "<br><br></center>";
        for (std::string* target : {&out_.View(ClickAbuseView::All).csv, &section.csv,
                                    &out_.View(ClickAbuseView::All).text, &section.text})
            *target += visitors + clicks;
    }

  private:
    std::int32_t PatternOf(std::int32_t session) const {
        if (!in_.paidSessions) return -1;
        const auto it = in_.paidSessions->find(session);
        return it == in_.paidSessions->end() ? -1 : it->second.patternNumber;
    }

    void SetPattern(std::int32_t session, std::int32_t number) {
        if (!in_.paidSessions) return;
        const auto it = in_.paidSessions->find(session);
        if (it != in_.paidSessions->end()) it->second.patternNumber = number;
    }

    // Puts a section of duplicated visitors together in the view and in All.
    void Assemble(ClickAbuseView view, std::string intro, SectionTexts& rows, const std::string& headLine,
                  const char* csvHead, const char* noPattern, const char* endWithRows, const char* endWithout,
                  const char* csvEnd) {
        SectionTexts& section = out_.View(view);
        SectionTexts& all = out_.View(ClickAbuseView::All);
        const bool withRows = !rows.text.empty();
        if (withRows) {
            all.csv += intro + csvHead;
            section.csv += intro + csvHead;
            intro += headLine;
        } else {
            rows.text = noPattern;
            rows.csv = kNoPatternCsv;
        }
        intro += rows.text;
        all.csv += rows.csv;
        section.csv += rows.csv;
        intro += withRows ? endWithRows : endWithout;
        all.csv += csvEnd;
        section.csv += csvEnd;
        all.text += intro;
        section.text += intro;
    }

    const ClickAbuseFrameInput& in_;
    ClickAbuseReport& out_;
    VisitRowContext rows_;
    std::string htmlDate_;
    std::int64_t cookielessVisitors_ = 0;
    std::int64_t cookielessClicks_ = 0;
};

} // namespace

const ClickAbuseViewName& ClickAbuseViewNames(ClickAbuseView view) {
    return kViewNames[static_cast<std::size_t>(view)];
}

std::string ClickAbuseFileBytes(const SectionTexts& view, bool html) {
    if (!html) return view.csv.empty() ? view.text : view.csv;
    const std::string body = view.html.empty() ? "<pre>" + HtmlEscape(view.text) + "</pre>" : view.html;
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Click Abuse "
           "Pattern</title></head><body>\n" +
           body + "\n</body></html>\n";
}

bool WriteClickAbuseViews(const ClickAbuseReport& report, const std::filesystem::path& folder) {
    const CharacterMeasurer measure;
    bool ok = true;
    for (std::size_t i = 0; i < kClickAbuseViewCount; ++i) {
        const SectionTexts& view = report.views[i];
        const std::string stem = kViewNames[i].fileStem;
        int tables = 1;
        const std::string shown =
            LayoutReportText(view.text, LayoutModeOfView(static_cast<int>(i)), tables, measure);
        ok = ReplaceFileContents(folder / (stem + ".csv"), ClickAbuseFileBytes(view, false)) && ok;
        ok = ReplaceFileContents(folder / (stem + ".html"), ClickAbuseFileBytes(view, true)) && ok;
        ok = ReplaceFileContents(folder / (stem + ".txt"), shown) && ok;
    }
    return ok;
}

std::string ClickAbusePeriodText(std::int32_t start, std::int32_t end) {
    return " from " + DayText(start) + " to " + DayText(end);
}

ClickAbuseReport BuildClickAbuseReport(const ClickAbuseFrameInput& input,
                                       const ClickAbuseSectionBuilders& builders) {
    ClickAbuseReport report;
    static const PaidClickMaps kNoClicks;
    ClickAbuseFrameInput in = input;
    if (!in.maps) in.maps = &kNoClicks;
    Status(in, "Loading structures");
    Frame frame(in, report);
    frame.Title();
    frame.Addresses();
    frame.Cookies();

    SectionTexts& all = report.View(ClickAbuseView::All);
    Status(in, "Buiding Report on Countries");
    if (builders.countries) BuildInUtf8(report, [&] { builders.countries(report); });
    all.text += report.View(ClickAbuseView::CountriesTop10).text;
    all.csv += report.View(ClickAbuseView::CountriesAll).csv;

    Status(in, "Buiding Report on Referrers");
    SectionTexts& referrers = report.View(ClickAbuseView::Referrers);
    if (in.reportId == kDisplayNetworkReportId) {
        if (builders.referrers) BuildInUtf8(report, [&] { builders.referrers(referrers); });
        all.text += referrers.text;
        all.csv += referrers.csv;
    } else {
        referrers = SectionTexts{kReferrersOnlyDisplayText, {}, {}};
    }

    if (builders.cities) {
        Status(in, "Buiding Report on Cities");
        BuildInUtf8(report, [&] {
            builders.cities(report.View(ClickAbuseView::Cities), report.View(ClickAbuseView::Regions));
        });
    } else {
        report.View(ClickAbuseView::Cities).text = kNoCityDatabaseText;
        report.View(ClickAbuseView::Regions).text = kNoCityDatabaseText;
    }

    if (builders.images) BuildInUtf8(report, [&] { builders.images(report); });
    Status(in, "Buiding Report on Browsers");
    Status(in, "Buiding Report on Proxies");
    if (builders.proxies) BuildInUtf8(report, [&] { builders.proxies(report); });

    std::string text, csv;
    if (builders.browsers) {
        builders.browsers(text, csv);
        text = AnsiToUtf8(text);
        csv = AnsiToUtf8(csv);
    }
    if (text.size() < 3) text = kNoBrowserAnomalyText;
    SectionTexts& browsers = report.View(ClickAbuseView::Browsers);
    browsers.text += text;
    browsers.csv += csv;
    all.text += text;
    all.csv += csv;
    return report;
}

} // namespace quarn
