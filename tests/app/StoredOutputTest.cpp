// The stored-output comparison: a generated log of a small busy site analysed in full (scan,
// visitor pass, every standard report, the stores written), and every table of every store
// written compared, row by row, with the tables the analysis wrote when the expected files in
// tests/data/stored-output were made (on one thread). Any change of how the reports are computed
// (order of work, containers, threads) must leave these tables as they are.
//
// To see what differs: QUARN_STORE_DUMP=FOLDER writes the full dump of each case there. After a
// change that is meant to change results, QUARN_UPDATE_EXPECTED=1 writes the expected files anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LogFixtures.h"
#include "RunDocument.h"
#include "ScriptedMessages.h"
#include "StoreDump.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "scan/SessionStage.h"
#include "store/LookupCaches.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Three days of a small shop, in time order: visitors from search engines (free and paid, some
// paid clicks repeated within a minute, display ads), partner sites or nothing, each page followed by its
// images, style sheet and script; missing pages, downloads, a few form posts and 304s;
// images shown and stale links on other sites; crawlers and a script by their own user agents, and two robots
// behind a browser's user agent reading many pages fast. Deterministic.
class SiteLog {
  public:
    std::string Write(std::size_t wanted) {
        for (int i = 0; i < 3; ++i)
            Crawler("66.249.66." + std::to_string(i + 1), kCrawlers[i], 90);
        for (int i = 0; i < 2; ++i)
            Crawler("203.0.113." + std::to_string(i + 7), kBrowsers[i], 150);
        while (lines_.size() < wanted)
            Visit();
        std::stable_sort(lines_.begin(), lines_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [t, line] : lines_)
            text += line;
        return text;
    }

  private:
    static constexpr const char* kBrowsers[] = {
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
        "Safari/537.36",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0",
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/17.1 Safari/605.1.15",
        "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Mobile/15E148",
        "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0)",
    };
    static constexpr const char* kCrawlers[] = {
        "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
        "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
        "curl/8.5.0",
    };
    static constexpr const char* kWords[] = {"blue", "shoes", "cheap", "garden", "chair",
                                             "oak",  "lamp",  "sale",  "kids",   "red"};

    std::uint32_t Below(std::uint32_t n) {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 7;
        seed_ ^= seed_ << 17;
        return static_cast<std::uint32_t>(seed_ % n);
    }

    void Add(std::time_t t, const std::string& address, const std::string& request, int status, int bytes,
             const std::string& referrer, const std::string& agent) {
        lines_.emplace_back(t, test::CombinedRecord(address, t, request, status, bytes, referrer, agent));
    }

    std::string Page() {
        const std::uint32_t k = Below(100);
        if (k < 50) return "/shop/item" + std::to_string(Below(60)) + ".html";
        if (k < 62)
            return "/search.php?q=" + std::string(kWords[Below(10)]) +
                   "&page=" + std::to_string(1 + Below(3));
        if (k < 75) return "/index.html";
        if (k < 85) return "/shop/";
        if (k < 93) return "/shop/cart.html";
        return "/news/" + std::to_string(2020 + Below(5)) + ".htm";
    }

    std::string Phrase() { return std::string(kWords[Below(10)]) + "+" + kWords[Below(10)]; }

    std::time_t Start() { return test::Utc(2024, 5, 1, 0) + Below(3 * 86400 - 7200); }

    void Crawler(const std::string& address, const char* agent, int pages) {
        std::time_t t = Start();
        Add(t, address, "GET /robots.txt", 200, 120, "-", agent);
        for (int i = 0; i < pages; ++i) {
            t += 1 + Below(4);
            Add(t, address, "GET " + Page(), 200, 3000 + static_cast<int>(Below(20000)), "-", agent);
        }
    }

    void Visit() {
        const int client = static_cast<int>(Below(140));
        const std::string address =
            "10.2." + std::to_string(client / 50) + "." + std::to_string(client % 50 + 1);
        const std::string agent = kBrowsers[client % 5];
        std::time_t t = Start();
        std::string page = Page();
        std::string referrer = "-";
        const std::uint32_t entry = Below(100);
        if (entry < 30) {
            referrer =
                (Below(2) ? "http://www.google.com/search?q=" : "http://www.bing.com/search?q=") + Phrase();
        } else if (entry < 42) {
            // A paid click, now and then clicked again and again within a minute.
            referrer = "http://www.google.com/search?q=" + Phrase();
            page +=
                (page.find('?') == std::string::npos ? "?gclid=" : "&gclid=") + std::to_string(Below(500));
            for (std::uint32_t r = Below(4) == 0 ? 1 + Below(3) : 0; r > 0; --r) {
                Add(t, address, "GET " + page, 200, 5000, referrer, agent);
                t += 5 + Below(15);
            }
        } else if (entry < 47) {
            // A paid click on a display-network ad.
            referrer = "http://pagead2.googlesyndication.com/pagead/ads?client=ca-pub-7&url=http://www.blog" +
                       std::to_string(Below(4)) + ".example/post.html";
            page +=
                (page.find('?') == std::string::npos ? "?gclid=d" : "&gclid=d") + std::to_string(Below(500));
        } else if (entry < 60) {
            referrer = "http://www.partner" + std::to_string(Below(6)) + ".example/links.html";
        } else if (entry < 64) {
            // Images shown on another site, and its stale links.
            const std::string outside = "http://forum" + std::to_string(Below(3)) + ".example/thread.html";
            Add(t, address, "GET /img/p" + std::to_string(Below(40)) + ".jpg", 200, 5000, outside, agent);
            if (Below(3) == 0) Add(t + 1, address, "GET /shop/gone.html", 404, 320, outside, agent);
            return;
        }
        const int pages = 1 + static_cast<int>(Below(8));
        for (int i = 0; i < pages; ++i) {
            const bool post = page.rfind("/search.php", 0) == 0 && Below(8) == 0;
            Add(t, address, (post ? "POST " : "GET ") + page, 200, 4000 + static_cast<int>(Below(30000)),
                referrer, agent);
            const std::string self = "http://www.example.org" + page;
            for (std::uint32_t a = Below(5); a > 0; --a) {
                const std::uint32_t k = Below(10);
                const std::string asset = k < 6   ? "/img/p" + std::to_string(Below(40)) + ".jpg"
                                          : k < 8 ? std::string("/css/site.css")
                                                  : std::string("/js/site.js");
                const bool fresh = Below(5) == 0;
                Add(t + Below(3), address, "GET " + asset, fresh ? 304 : 200,
                    fresh ? 0 : 800 + static_cast<int>(Below(9000)), self, agent);
            }
            const std::uint32_t extra = Below(100);
            if (extra < 3)
                Add(t + 4, address, "GET /shop/old" + std::to_string(Below(9)) + ".html", 404, 320, self,
                    agent);
            else if (extra < 6)
                Add(t + 6, address, "GET /files/catalogue" + std::to_string(Below(4)) + ".pdf", 200, 250000,
                    self, agent);
            t += 10 + Below(110);
            referrer = self;
            page = Page();
        }
    }

    std::uint64_t seed_ = 0x2545F4914F6CDD1Dull;
    std::vector<std::pair<std::time_t, std::string>> lines_;
};

TEST(StoredOutput, EveryResultTableEqualsTheStoredOne) {
    test::ScriptedMessages messages;
    // Every case on one thread and on four (one also on eight, the most a run takes of itself):
    // the reports computed ahead on other threads write the same tables as those computed at
    // their turn. On one thread the sessions are analysed on the reading thread too; on more,
    // on a thread of their own.
    struct Case {
        int mode; // 0 the default project, 1 a monthly cumulative project
        int threads;
        const char* expected;
        // The compressed logs are decompressed on a thread of their own: the same tables.
        test::LogPacking packing = test::LogPacking::Plain;
    } cases[] = {{0, 1, "default.txt"},
                 {0, 4, "default.txt"},
                 {0, 8, "default.txt"},
                 {1, 4, "monthly.txt"},
                 {0, 1, "default.txt", test::LogPacking::Gzip},
                 {1, 4, "monthly.txt", test::LogPacking::Zip}};
    const std::string log = SiteLog().Write(3000);
    struct StageBack {
        ~StageBack() { SessionStageAllowed() = true; }
    } stageBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " on " + std::to_string(c.threads) + " threads, packing " +
                     std::to_string(static_cast<int>(c.packing)));
        // The process keeps the text numbers and the site texts of earlier analyses (and
        // tests): start afresh.
        ClearLookupCaches();
        CurrentSite() = SiteContext{};
        test::TempDir folder;
        test::DomainUi ui;
        CDaoViewDoc run(folder.path());
        run.run.ui = &ui;
        run.run.reportThreads = c.threads;
        SessionStageAllowed() = c.threads > 1;
        ASSERT_TRUE(run.OnNewDocument());
        auto scan = MakeLogScanRunner();
        run.run.scanner = scan.get();
        if (c.mode) {
            ASSERT_TRUE(run.CreateProject(u"shop", c.mode, "www.example.org", "", ""));
            run.SetProjectName(u"shop");
            ASSERT_TRUE(run.ReloadProject(2));
        }
        const char* name = c.packing == test::LogPacking::Gzip  ? "logs/access.log.gz"
                           : c.packing == test::LogPacking::Zip ? "logs/access.zip"
                                                                : "logs/access.log";
        const fs::path path = test::WriteLog(folder / name, log, c.packing);
        ASSERT_EQ(run.OpenLogFiles({path}), 1);
        messages.Clear();
        run.ParseLog();
        ASSERT_FALSE(run.scanAborted);
        // Every report is generated, also on the first run of a new cumulative project.
        for (const auto& m : messages.shown())
            EXPECT_EQ(m.text.find("could not"), std::string::npos) << m.text;
        const std::vector<test::TableDump> dumps = test::DumpStores(folder.path());
        const std::string digest = test::DigestLines(dumps);
        if (const char* out = std::getenv("QUARN_STORE_DUMP")) {
            const std::string dumpName = std::string(c.expected) + "." + std::to_string(c.threads) + "." +
                                         std::to_string(static_cast<int>(c.packing));
            std::ofstream(fs::path(out) / (dumpName + ".dump")) << test::FullDump(dumps);
            fs::copy(folder.path(), fs::path(out) / (dumpName + ".folder"), fs::copy_options::recursive);
        }
        const fs::path expected = fs::path(QUARN_TEST_DATA_DIR) / "stored-output" / c.expected;
        if (std::getenv("QUARN_UPDATE_EXPECTED") && c.packing == test::LogPacking::Plain) {
            std::ofstream(expected, std::ios::binary) << digest;
            continue;
        }
        const std::string want = test::ReadFileBytes(expected);
        ASSERT_FALSE(want.empty()) << "missing " << expected;
        // Line by line, so that a failure names the tables that changed.
        std::istringstream wantLines(want), gotLines(digest);
        std::vector<std::string> w, g;
        for (std::string l; std::getline(wantLines, l);)
            w.push_back(l);
        for (std::string l; std::getline(gotLines, l);)
            g.push_back(l);
        for (const std::string& l : w)
            EXPECT_NE(std::find(g.begin(), g.end(), l), g.end()) << "changed or missing: " << l;
        for (const std::string& l : g)
            EXPECT_NE(std::find(w.begin(), w.end(), l), w.end()) << "new or changed: " << l;
        EXPECT_GT(dumps.size(), 40u); // the reports were all written
    }
}

} // namespace
} // namespace quarn
