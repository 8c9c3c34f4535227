// The keyword-exclusion report: the main page with its summary row and one row per word, one
// page per word listing the phrases it would exclude, and the files they are written to.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "output/HtmlText.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "ppc/KWOptimizer.h"
#include "ppc/KeywordHtml.h"
#include "scan/ScanProgress.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

constexpr const char* kHeadings[10] = {
    "Words to exclude from AdWords",
    "Nb of search phrases",
    "Number of PPC hits",
    "Conversion rate, % (ppc hits only)",
    "nb of conversions",
    "average nb pages/PPC session",
    "aver. nb pages after an initial ppch hit",
    "% rebound after a ppc hit",
    "% sessions with mixed requests (organ/ppc)",
    "percentage of organic hits vs all hits",
};
constexpr const char* kWordPageFirstHeadings[2] = {"Search phrase", "Nb of PPC visitors"};

constexpr char kPrefix[] = "KeyWordExclusion_";
constexpr std::size_t kMaxFileName = 200;

void Append(std::string& out, const char* format, ...) {
    char buf[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0)
        out.append(buf,
                   static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

const char* Shading(double p) {
    if (p < 33.33) return " ";
    if (p <= 66.66) return "bgColor=#99ffff ";
    return "bgColor=#99ccff ";
}

// A phrase or word as the page shows it.
std::string Shown(std::string_view text) {
    return CurrentSite().unicodeCharset ? EncodeArabicHtml(text) : HtmlEscape(text);
}

// The page text as written: each line feed as carriage return and line feed.
std::string WithCrLf(std::string_view page) {
    std::string out;
    out.reserve(page.size() + page.size() / 16);
    for (const char c : page) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Report pages are written plainly: they are made again at will, and one flush to the disk
// per word page would hold the user for minutes on a large account.
bool WritePage(const std::filesystem::path& file, std::string_view page) {
    const std::string text = WithCrLf(page);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

std::string KeywordFileName(std::string_view word) {
    // Letters, digits, '-', '_' and blanks stay; everything else (separators, dots, '%' itself,
    // control and 8-bit bytes) becomes %XX, so the name decodes back to the word.
    std::string out = PercentEscaped(word, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == ' ';
    });
    if (out.empty()) out = "%";
    if (out.size() > kMaxFileName) {
        // Too long to stay reversible: a cut that keeps whole escapes, made unique by a hash.
        std::size_t cut = kMaxFileName - 17;
        if (out[cut - 1] == '%')
            cut -= 1;
        else if (out[cut - 2] == '%')
            cut -= 2;
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(word)));
        out = out.substr(0, cut) + hash;
    }
    return out;
}

void KWOptimizer::BuildReportPages(const KeywordReportMap& report) {
    if (progress_) progress_->SetProgressText("generating reports in memory");
    wordPages_.clear();
    const std::string project = KeywordFileName(Utf16ToAnsi(reportName_));

    std::string& m = mainPage_;
    m = "<html><body><P style=\"MARGIN-RIGHT:68px;MARGIN-LEFT:68px\" align=left><b>";
    m += "<h2><center>Excluding non profitable keywords<br>from your AdWords campaign</h2></center>";
    m += "<center>for the period: " + HtmlEscape(firstDate_) + " to " + HtmlEscape(lastDate_) +
         " </center></p>";
    m += "<P style=\"MARGIN-RIGHT:68px;MARGIN-LEFT:68px\" align=left>";
    if (conversionColumn_ < 1) {
        m += "<font size=4 color=\"red\">It seems that you haven't created a column on the conversion rate "
             "in the "
             "report on Search Phrases.";
        m += " Such a column could greatly help the software to spot which keywords to add to your exclusion "
             "list. ";
        m += "Please use the help option in Quarn to know how to create an action and a custom column. "
             "Usually your "
             "target is a page ";
        m += "where you want to drive your visitor, like /purchase/thankYouForBuying.html or /cart.php or "
             "any such "
             "variant on your site.<br><br></font>";
    }
    m += "The following keywords or keyword sets perform below the average to various degrees, some others "
         "just "
         "contain a high percentage of hits from an organic search.";
    m += "The following table can be used to decide if it's profitable to exclude some keywords in your "
         "AdWord "
         "account.\n";
    m += "<br>";
    m += "<br><i>Note:The last column gives the percentage of the visitors who reached your site for a "
         "specific "
         "search phrase";
    m += " with an organic (non paid) search. If this percentage is high, your site";
    m += " is likely to be in the top 3 positions in a Google search and Quarn considers that many visitors "
         "would "
         "find the site even without your ad anyway\n\n</i></b></p>";
    m += "<br><br><center> <TABLE cellSpacing=1 cellPadding=1 width=800 border=2> <TBODY>";
    m += "<TR> <TH align=middle bgColor=#c0c0c0 colSpan=10>";
    m += "Results, summary<br>(click on the keywords of the first column to fetch the details)";
    m += "</th></tr><tr>";
    for (const char* heading : kHeadings) {
        m += "\n<b><TH align=middle bgColor=#00ffff colSpan=1><FONT size=2>";
        m += heading;
        m += "</FONT></TH></b>";
    }

    const KeywordStats& t = totals_;
    m += "<TR><bold><i>";
    Append(m,
           "<TH align=middle colSpan=1><FONT size=-1 color=\"black\" face\"verdana\"><i>%s</i></FONT></TH>\n",
           "All search phrases (no exclusion)");
    Append(
        m,
        "<TH align=middle colSpan=1><FONT size=-1 color=\"black\" face\"verdana\"><i>%ld</i></FONT></TH>\n",
        static_cast<long>(Keywords().size()));
    Append(
        m,
        "<TH align=middle colSpan=1><FONT size=-1 color=\"black\" face\"verdana\"><i>%ld</i></FONT></TH>\n",
        static_cast<long>(t.paidHits));
    Append(m,
           "<TH align=middle bgColor=#e6ff42 colSpan=1><FONT size=-1 color=\"black\" "
           "face\"verdana\"><i>%3.2f</i></FONT></TH>\n",
           t.paidConversionRate * 100);
    Append(m,
           "<TH align=right bgColor=#bafea3 colSpan=1><FONT size=-1 color=\"black\" "
           "face\"verdana\"><i>%ld</i></FONT></TH>\n",
           static_cast<long>(t.paidConversions));
    Append(
        m,
        "<TH align=middle colSpan=1><FONT size=-1 color=\"black\" face\"verdana\"><i>%3.2f</i></FONT></TH>\n",
        t.paidPagesPerHit);
    Append(
        m,
        "<TH align=middle colSpan=1><FONT size=-1 color=\"black\" face\"verdana\"><i>%3.2f</i></FONT></TH>\n",
        t.paidPagesAfterPerHit);
    Append(m,
           "<TH align=middle bgColor=#ccff66 colSpan=1><FONT size=-1 color=\"black\" "
           "face\"verdana\"><i>%3.2f</i></FONT></TH>\n",
           t.paidReboundRate * 100);
    Append(
        m,
        "<TH align=middle colSpan=1><FONT size=-1 color=\"black\" face\"verdana\"><i>%3.2f</i></FONT></TH>\n",
        t.mixedSessionPercent);
    Append(m,
           "<TH align=right colSpan=1><FONT size=-1 color=\"black\" "
           "face\"verdana\"><i>%3.2f</i></FONT></TH></tr></bold></i>\n",
           t.organicHitPercent);

    for (const auto& [word, r] : report) {
        if (word.size() <= 3) continue;
        const KeywordStats& s = r.stats;
        m += "<TR>";
        const std::string href =
            PercentEncodedPath(kPrefix + project + "/" + KeywordFileName(word) + ".html");
        m += "<TH align=left colSpan=1><FONT size=-1><a href=\"" + href + "\" > " + Shown(word) +
             " </a></FONT></TH>\n";
        Append(m, "<TH align=middle colSpan=1><FONT size=-1>%ld</FONT></TH>\n",
               static_cast<long>(r.excluded.size()));
        Append(m, "<TH align=middle colSpan=1><FONT size=-1>%ld</FONT></TH>\n",
               static_cast<long>(s.paidHits));
        Append(m, "<TH align=middle bgColor=#e6ff42 colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n",
               s.paidConversionRate * 100);
        Append(m, "<TH align=right bgColor=#bafea3 colSpan=1><FONT size=-1>%ld</FONT></TH>\n",
               static_cast<long>(s.paidConversions));
        Append(m, "<TH align=middle colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n", s.paidPagesPerHit);
        Append(m, "<TH align=middle colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n", s.paidPagesAfterPerHit);
        Append(m, "<TH align=middle bgColor=#ccff66  colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n",
               s.paidReboundRate * 100);
        Append(m, "<TH align=middle colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n", s.mixedSessionPercent);
        Append(m, "<TH align=right %s colSpan=1><FONT size=-1>%3.2f</FONT></TH></tr>\n",
               Shading(s.organicHitPercent), s.organicHitPercent);
    }
    m += "</center></TBODY> </TABLE> <br><br>";

    std::size_t z = 0;
    for (const auto& [word, r] : report) {
        if (word.size() <= 3) continue;
        if (progress_ && z % 5 == 0)
            progress_->SetPercentage(static_cast<int>(static_cast<double>(z) / report.size() * 100));
        ++z;
        const std::string shown = Shown(word);
        std::string p = "<html><body>";
        p += "<br><h3><center>Sub report, search phrases containing the word \"" + shown + "\"</center>";
        bool organicShare = false;
        for (const auto& [hits, e] : r.excluded)
            organicShare = organicShare || e.stats.organicHitPercent >= 33.33;
        if (organicShare) {
            p += "</h3><P style=\"MARGIN-RIGHT:68px;MARGIN-LEFT:68px\" align=left>";
            p += "Some of these lines described search phrases for which more than 33% of the visitors ";
            p += "found your site with an organic (non paid) search.If the position of your site following a "
                 "Google "
                 "search is good ";
            p += "you may not lose all the visitors who clicked on your paid ad even if you exclude that "
                 "keyword.</p>";
        }
        p += "<br><br><center> <TABLE cellSpacing=1 cellPadding=1 width=800 border=2> <TBODY>";
        p += "<TR> <TH align=middle bgColor=#c0c0c0 colSpan=10>List of the search phrases that would be "
             "excluded if "
             "the word <i><b>\"" +
             shown + "\"</b></i> is added to your exclusion list</th></tr>\n";
        for (int i = 0; i < 10; ++i) {
            p += "<TH align=middle colSpan=1><FONT size=-1>";
            p += i < 2 ? kWordPageFirstHeadings[i] : kHeadings[i];
            p += "</FONT></TH>";
        }
        p += "</tr>";
        const bool stopped = z % 5 == 0 && Cancelled();
        if (!stopped) {
            for (auto it = r.excluded.rbegin(); it != r.excluded.rend(); ++it) {
                const KeywordStats& k = it->second.stats;
                const char* s = Shading(k.organicHitPercent);
                p += "<TR>";
                p += std::string("<TH align=left ") + s + " colSpan=1><FONT size=-1>" +
                     Shown(it->second.phrase) + "</FONT></TH>\n";
                Append(p, "<TH align=middle %s colSpan=1><FONT size=-1>%ld</FONT></TH>\n", s,
                       static_cast<long>(k.sessions));
                Append(p, "<TH align=middle %s colSpan=1><FONT size=-1>%ld</FONT></TH>\n", s,
                       static_cast<long>(k.paidHits));
                Append(p, "<TH align=middle bgColor=#e6ff42 %s colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n",
                       s, k.paidConversionRate * 100);
                Append(p, "<TH align=right bgColor=#bafea3 colSpan=1><FONT size=-1>%ld</FONT></TH>\n",
                       static_cast<long>(k.paidConversions));
                Append(p, "<TH align=middle %s colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n", s,
                       k.paidPagesPerHit);
                Append(p, "<TH align=middle %s colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n", s,
                       k.paidPagesAfterPerHit);
                Append(p, "<TH align=middle  bgColor=#ccff66 colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n",
                       k.paidReboundRate * 100);
                Append(p, "<TH align=middle %s colSpan=1><FONT size=-1>%3.2f</FONT></TH>\n", s,
                       k.mixedSessionPercent);
                Append(p, "<TH align=right %s colSpan=1><FONT size=-1>%3.2f</FONT></TH></tr>\n", s,
                       k.organicHitPercent);
            }
        }
        p += "</center></TBODY> </TABLE> <br><br></body></html>";
        wordPages_.insert_or_assign(word, std::move(p));
        if (stopped) break;
    }
    m += "</center></TBODY> </TABLE>";
    m += "<br></body></html>";
}

int KWOptimizer::GenerateReport(OutputFolderChooser& chooser, std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const std::string project = KeywordFileName(Utf16ToAnsi(reportName_));
    const std::string fileName = kPrefix + project + ".html";
    const FolderChoice choice = chooser.Choose("Output file: " + AnsiToUtf8(fileName));
    if (choice.cancelled) return -1;
    const fs::path folder = choice.chosen.empty() ? choice.current : choice.chosen;
    if (folder.empty()) {
        ShowMessage("No output folder was chosen: the report was not written.");
        return -1;
    }

    std::size_t failed = 0;
    fs::path firstFailure;
    const auto write = [&](const fs::path& file, std::string_view page) {
        if (WritePage(file, page)) return;
        if (failed++ == 0) firstFailure = file;
    };
    path = folder / fileName;
    write(path, mainPage_);

    const fs::path sub = folder / (kPrefix + project);
    std::error_code ec;
    fs::create_directory(sub, ec);
    if (!fs::is_directory(sub)) {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "Cannot create subdirectory KeyWordExclusion in your destination directory because of the "
            "following error code:%d",
            ec.value());
        ShowMessage(text);
        return -1;
    }
    for (const auto& [word, page] : wordPages_)
        write(sub / (KeywordFileName(word) + ".html"), page);
    wordPages_.clear();
    if (failed == 0) return 0;
    std::string text = "The report could not write " + std::to_string(failed) + " file" +
                       (failed > 1 ? "s" : "") + ", the first of them:\r\n" + firstFailure.string();
    ShowMessage(text);
    return -1;
}

} // namespace quarn
