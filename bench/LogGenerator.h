// Generated access logs for the benchmarks: NCSA combined (with a cookie field) and W3C
// extended, with a realistic mix: a pool of clients, pages, images and downloads, search and
// site referrers, identity cookies and a share of robots. Deterministic for a given seed.
//
// Two shapes: WriteLog draws an independent client for every line (good for the readers, whose
// cost does not depend on who asked), while WriteVisitLog writes visits: a visitor arrives from a
// search engine, a partner site or nowhere, reads several pages within the session time-out, each
// page pulling its images and style sheet, now and then a download or a missing page, and some
// visitors come back later. The scan's cost depends on that shape, so its benchmark uses the latter.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quarn::bench {

struct LogMix {
    int clients = 50000;
    double robotShare = 0.05;
    double searchShare = 0.20; // referrals from a search engine
    double cookieShare = 0.70; // hits of clients that keep an identity cookie
    std::uint64_t seed = 42;
    // WriteVisitLog only: visits per million lines (about 17 hits each) and the share of them made
    // by a visitor who already came (the clients are the visitors).
    int visitsPerMillion = 60000;
    double returningShare = 1.0 / 6.0;
    // WriteVisitLog only: the share of a visit's later pages reached again from a search engine,
    // and the number of distinct search phrases (0: two words of sixteen).
    double laterSearchShare = 0.0;
    int phraseVariety = 0;
    // WriteVisitLog only: the share of visits that arrive through a display-network ad.
    double displayShare = 0.0;
    // WriteVisitLog only: the share of search-engine entries on a Google site that are paid
    // clicks (the landing URL carries a click id).
    double paidSearchShare = 0.0;
    // WriteVisitLog only: visitors of their own addresses (no cookie) who click one paid search
    // ad 2 to 5 times (in turn), a minute or two apart, each landing pulling its images;
    // WriteVisitLog lists them in path +
    // ".planted" ("address<TAB>clicks" a line).
    int repeatedClickers = 0;
    // NCSA only: the share of human clients who log in; their lines carry "user<id>" as the
    // authenticated user. Taken from the client's id, so the other draws stay as they were.
    double authShare = 0.0;
};

class LogGenerator {
  public:
    explicit LogGenerator(const LogMix& mix = {}) : mix_(mix), state_(mix.seed) {
        for (int i = 0; i < mix_.clients; ++i) {
            Client c;
            std::uint64_t r = Next();
            if (r % 10 == 0) {
                c.address = "2001:db8:" + Hex(r >> 8 & 0xffff) + "::" + Hex(r >> 24 & 0xffff);
            } else {
                c.address = std::to_string(1 + (r >> 8) % 223) + "." + std::to_string((r >> 16) % 256) + "." +
                            std::to_string((r >> 24) % 256) + "." + std::to_string(1 + (r >> 32) % 254);
            }
            c.robot = (Next() % 1000) < static_cast<std::uint64_t>(mix_.robotShare * 1000);
            c.agent = c.robot ? kRobots[Next() % kRobotCount] : kAgents[Next() % kAgentCount];
            c.cookie = !c.robot && (Next() % 1000) < static_cast<std::uint64_t>(mix_.cookieShare * 1000);
            c.id = std::to_string(100000000 + Next() % 900000000);
            if (!c.robot && std::stoull(c.id) % 1000 < static_cast<std::uint64_t>(mix_.authShare * 1000))
                c.user = "user" + c.id;
            clients_.push_back(std::move(c));
        }
        regularClients_ = clients_.size();
        for (int i = 0; i < mix_.repeatedClickers; ++i) {
            Client c;
            c.address = "198.18." + std::to_string(i / 250 % 256) + "." + std::to_string(1 + i % 250);
            c.agent = kAgents[i % kAgentCount];
            c.id = std::to_string(100000000 + i);
            clients_.push_back(std::move(c));
        }
    }

    // One NCSA combined line (no terminator) at second t of 2011-10-10 onwards.
    void NcsaLine(std::string& out, std::int64_t t) {
        Hit h = NextHit();
        FormatNcsa(out, t, h);
    }

    // Writes n NCSA lines shaped as visits (see the top of this file), in time order over `span`
    // seconds from 10 October 2011; returns the bytes written, -1 if the file cannot be written.
    std::int64_t WriteVisitLog(const std::string& path, std::int64_t n, std::int64_t span = 86400 * 20) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        std::vector<Visit> visits;
        std::vector<VisitEvent> events;
        PlanVisits(n, std::max<std::int64_t>(span, 1), visits, events);
        std::string line;
        std::int64_t bytes = 0;
        for (const VisitEvent& e : events) {
            Hit h = VisitHit(visits[e.visit], e.kind, e.random);
            FormatNcsa(line, e.time, h);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), f);
            bytes += static_cast<std::int64_t>(line.size());
        }
        std::fclose(f);
        if (mix_.repeatedClickers > 0) {
            std::FILE* planted = std::fopen((path + ".planted").c_str(), "wb");
            if (!planted) return -1;
            for (int i = 0; i < mix_.repeatedClickers; ++i)
                std::fprintf(planted, "%s\t%d\n", clients_[regularClients_ + i].address.c_str(),
                             RepeatedClicks(i));
            std::fclose(planted);
        }
        return bytes;
    }

    // After WriteVisitLog: a users' details file (tab-separated, a header line) of up to n
    // logged-in users who visited, half known by their user name and half by the address and
    // time of a visit's first hit; returns the users written.
    int WriteUsersFile(const std::string& path, int n) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        std::fputs("USER_ID\tAUTH\tIP\tTIME\tSTRING (Name)\tNUMBER (Orders)\n", f);
        std::vector<bool> taken(clients_.size(), false);
        int written = 0;
        auto row = [&](int client, const std::string& user, const std::string& address, const char* time) {
            std::fprintf(f, "U%d\t%s\t%s\t%s\tCustomer %d\t%d\n", written, user.c_str(), address.c_str(),
                         time, client, client % 17);
            taken[static_cast<std::size_t>(client)] = true;
            ++written;
        };
        for (const auto& [client, start] : visitStarts_) {
            const Client& c = clients_[static_cast<std::size_t>(client)];
            if (written >= n / 2) break;
            if (!c.user.empty() && !taken[static_cast<std::size_t>(client)]) row(client, c.user, "", "");
        }
        for (const auto& [client, start] : visitStarts_) {
            const Client& c = clients_[static_cast<std::size_t>(client)];
            if (written >= n) break;
            if (!c.user.empty() && !taken[static_cast<std::size_t>(client)]) {
                char date[40];
                Date(start, date, false);
                row(client, "", c.address, date);
            }
        }
        std::fclose(f);
        return written;
    }

    static const char* W3cFields() {
        return "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query c-ip cs-username cs(User-Agent) "
               "cs(Cookie) cs(Referer) sc-status sc-bytes cs-bytes";
    }
    // One W3C line in the order of W3cFields(); spaces inside fields become '+'.
    void W3cLine(std::string& out, std::int64_t t) {
        Hit h = NextHit();
        char date[40];
        Date(t, date, false);
        out.clear();
        out += date;
        out += " 10.1.1.1 ";
        out += h.method;
        out += ' ';
        std::size_t q = h.url.find('?');
        out.append(h.url, 0, q);
        out += ' ';
        out += q == std::string::npos ? std::string("-") : h.url.substr(q + 1);
        out += ' ';
        out += h.client->address;
        out += " - ";
        AppendPlus(out, h.client->agent);
        out += ' ';
        if (h.client->cookie) {
            out += "__utma=12.";
            out += h.client->id;
            out += ".1318240000.1318240000.1318240000.";
            out += std::to_string(1 + h.visit % 9);
            out += ";+id=";
            out += h.client->id;
        } else {
            out += '-';
        }
        out += ' ';
        out += h.referrer;
        out += ' ';
        out += h.status;
        out += ' ';
        out += std::to_string(h.bytes);
        out += " 420";
    }

    // Writes a whole log of n lines (W3C: with its header); returns the bytes written.
    std::int64_t WriteLog(const std::string& path, bool w3c, std::int64_t n) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        std::string line;
        std::int64_t bytes = 0;
        if (w3c) {
            std::string head = std::string("#Software: generator\n#Version: 1.0\n") + W3cFields() + "\n";
            std::fwrite(head.data(), 1, head.size(), f);
            bytes += static_cast<std::int64_t>(head.size());
        }
        for (std::int64_t i = 0; i < n; ++i) {
            std::int64_t t = i * 86400 * 20 / n; // twenty days of traffic
            if (w3c)
                W3cLine(line, t);
            else
                NcsaLine(line, t);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), f);
            bytes += static_cast<std::int64_t>(line.size());
        }
        std::fclose(f);
        return bytes;
    }

  private:
    struct Client {
        std::string address, agent, id, user;
        bool robot = false, cookie = false;
    };
    struct Hit {
        const Client* client;
        std::string url, referrer;
        const char* method;
        const char* status;
        int bytes;
        int visit;
    };

    void FormatNcsa(std::string& out, std::int64_t t, const Hit& h) {
        char date[40];
        Date(t, date, true);
        out.clear();
        out += h.client->address;
        out += " - ";
        out += h.client->user.empty() ? std::string("-") : h.client->user;
        out += " [";
        out += date;
        out += " +0000] \"";
        out += h.method;
        out += ' ';
        out += h.url;
        out += " HTTP/1.1\" ";
        out += h.status;
        out += ' ';
        out += std::to_string(h.bytes);
        out += " \"";
        out += h.referrer;
        out += "\" \"";
        out += h.client->agent;
        out += '"';
        if (h.client->cookie) {
            out += " \"__utma=12.";
            out += h.client->id;
            out += ".1318240000.1318240000.1318240000.";
            out += std::to_string(1 + h.visit % 9);
            out += "; id=";
            out += h.client->id;
            out += '"';
        }
    }

    static constexpr const char* kAgents[] = {
        "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.2 (KHTML, like Gecko) Chrome/15.0.874.106 "
        "Safari/535.2",
        "Mozilla/5.0 (Windows NT 6.1; rv:7.0.1) Gecko/20100101 Firefox/7.0.1",
        "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727)",
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_7_2) AppleWebKit/534.51.22 (KHTML, like Gecko) "
        "Version/5.1.1 Safari/534.51.22",
        "Mozilla/5.0 (iPhone; CPU iPhone OS 5_0 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) "
        "Mobile/9A334",
        "Opera/9.80 (Windows NT 5.1; U; en) Presto/2.9.168 Version/11.52",
    };
    static constexpr int kAgentCount = sizeof kAgents / sizeof kAgents[0];
    static constexpr const char* kRobots[] = {
        "Googlebot/2.1 (+http://www.google.com/bot.html)",
        "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
        "Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)",
        "msnbot/2.0b (+http://search.msn.com/msnbot.htm)",
    };
    static constexpr int kRobotCount = sizeof kRobots / sizeof kRobots[0];
    static constexpr const char* kWords[] = {"blue",  "shoes", "cheap", "garden", "chair", "red",
                                             "table", "lamp",  "sofa",  "wood",   "oak",   "metal",
                                             "kids",  "sale",  "new",   "best"};

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static std::string Hex(std::uint64_t v) {
        char b[8];
        std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(v));
        return b;
    }
    static void AppendPlus(std::string& out, const std::string& s) {
        for (char c : s)
            out += c == ' ' ? '+' : c;
    }
    static void Date(std::int64_t t, char* out, bool ncsa) {
        static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        int day = 10 + static_cast<int>(t / 86400); // from 10 October 2011, into November
        int month = 9;
        if (day > 31) {
            day -= 31;
            month = 10;
        }
        int h = static_cast<int>(t % 86400 / 3600), m = static_cast<int>(t % 3600 / 60),
            s = static_cast<int>(t % 60);
        if (ncsa)
            std::snprintf(out, 40, "%02d/%s/2011:%02d:%02d:%02d", day, kMonths[month], h, m, s);
        else
            std::snprintf(out, 40, "2011-%02d-%02d %02d:%02d:%02d", month + 1, day, h, m, s);
    }

    Hit NextHit() {
        Hit h{};
        // A few clients are much busier than the rest.
        std::uint64_t r = Next();
        std::size_t pick = (r % 4 == 0) ? (r >> 8) % (regularClients_ / 100 + 1) : (r >> 8) % regularClients_;
        h.client = &clients_[pick];
        h.visit = static_cast<int>((r >> 40) % 64);
        std::uint64_t k = Next() % 100;
        std::uint64_t n = Next();
        if (h.client->robot && k < 3) {
            h.url = "/robots.txt";
        } else if (k < 45) {
            h.url = "/shop/item" + std::to_string(n % 5000) + ".html";
        } else if (k < 55) {
            h.url = "/search.php?q=" + std::string(kWords[n % 16]) + "+" + kWords[(n >> 8) % 16] +
                    "&page=" + std::to_string(1 + (n >> 16) % 5);
        } else if (k < 90) {
            h.url = "/img/p" + std::to_string(n % 800) + (n & 1 ? ".jpg" : ".gif");
        } else if (k < 96) {
            h.url = "/css/site.css";
        } else {
            h.url = "/dl/catalogue" + std::to_string(n % 20) + ".pdf";
        }
        h.method = (n >> 20) % 50 == 0 ? "POST" : (n >> 20) % 97 == 0 ? "HEAD" : "GET";
        std::uint64_t s = (n >> 24) % 100;
        h.status = s < 85 ? "200" : s < 93 ? "304" : s < 97 ? "302" : "404";
        h.bytes = h.status[0] == '3' ? 0 : static_cast<int>(200 + (n >> 32) % 60000);
        std::uint64_t ref = Next() % 1000;
        if (h.client->robot || ref < 300) {
            h.referrer = "-";
        } else if (ref < 300 + static_cast<std::uint64_t>(mix_.searchShare * 1000)) {
            const char* engines[] = {"http://www.google.com/search?hl=en&q=", "http://www.bing.com/search?q=",
                                     "http://search.yahoo.com/search?p=", "http://www.google.fr/search?q="};
            h.referrer = std::string(engines[ref % 4]) + kWords[(ref >> 2) % 16] + "+" + kWords[n % 16];
        } else {
            h.referrer = "http://www.example.com/shop/item" + std::to_string((n >> 12) % 5000) + ".html";
        }
        return h;
    }

    enum class HitKind : std::uint8_t { Page, Resource, Download, Missing, Robots, PaidClick };
    static int RepeatedClicks(int clicker) { return 2 + clicker % 4; }
    struct Visit {
        int client = 0;
        int ordinal = 0;         // the client's how-manieth visit
        std::string page;        // the page being read, empty before the first
        std::string resourceRef; // full address of that page, the referrer of its resources
    };
    struct VisitEvent {
        std::int32_t time;
        std::int32_t visit;
        std::uint64_t random;
        HitKind kind;
    };

    std::uint64_t Below(std::uint64_t n) { return Next() % n; }

    // Decides every visit's hits and times, then puts the hits of all visits in time order (a
    // visit's own hits keep their order when two share a second).
    void PlanVisits(std::int64_t n, std::int64_t span, std::vector<Visit>& visits,
                    std::vector<VisitEvent>& events) {
        visitStarts_.clear();
        const std::int64_t count = std::max<std::int64_t>(1, (n * mix_.visitsPerMillion + 500000) / 1000000);
        const std::int64_t returning = static_cast<std::int64_t>(count * mix_.returningShare);
        const std::int64_t visitors = std::max<std::int64_t>(
            1, std::min<std::int64_t>(static_cast<std::int64_t>(regularClients_), count - returning));
        // Visit lengths: a floor plus an exponential tail, cut so that the lines add up to n.
        std::vector<double> weight(static_cast<std::size_t>(count));
        double total = 0;
        for (double& w : weight) {
            const double u = (static_cast<double>(Next() >> 11) + 0.5) / 9007199254740992.0;
            w = 0.25 - std::log(u);
            total += w;
        }
        std::vector<int> ordinals(static_cast<std::size_t>(visitors), 0);
        visits.resize(static_cast<std::size_t>(count + mix_.repeatedClickers));
        events.clear();
        events.reserve(static_cast<std::size_t>(n));
        double prefix = 0;
        std::int64_t given = 0;
        std::vector<std::pair<std::int32_t, HitKind>> hits;
        for (std::int64_t v = 0; v < count; ++v) {
            prefix += weight[static_cast<std::size_t>(v)];
            const std::int64_t upTo =
                v + 1 == count ? n : std::min<std::int64_t>(n, static_cast<std::int64_t>(n * prefix / total));
            const std::int64_t length = upTo - given;
            given = upTo;
            Visit& visit = visits[static_cast<std::size_t>(v)];
            visit.client = static_cast<int>(
                v < visitors ? v : static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(visitors))));
            visit.ordinal = ordinals[static_cast<std::size_t>(visit.client)]++;
            const bool robot = clients_[static_cast<std::size_t>(visit.client)].robot;
            // Gaps stay well inside a 30-minute time-out: a page is read for 10 s to 2 min, its
            // images follow within two seconds, a robot fetches every few seconds.
            hits.clear();
            std::int32_t t = 0;
            for (std::int64_t i = 0; i < length; ++i) {
                HitKind kind;
                const std::uint64_t k = Below(100);
                if (robot)
                    kind = i == 0 && k < 60 ? HitKind::Robots : HitKind::Page;
                else if (i == 0)
                    kind = HitKind::Page;
                else if (k < 30)
                    kind = HitKind::Page;
                else if (k < 33)
                    kind = HitKind::Missing;
                else if (k < 36)
                    kind = HitKind::Download;
                else
                    kind = HitKind::Resource;
                if (i > 0) {
                    if (robot)
                        t += static_cast<std::int32_t>(1 + Below(10));
                    else if (kind == HitKind::Resource)
                        t += static_cast<std::int32_t>(Below(3));
                    else
                        t += static_cast<std::int32_t>(10 + Below(111));
                }
                hits.emplace_back(t, kind);
            }
            const std::int64_t room = std::max<std::int64_t>(1, span - t);
            const auto start = static_cast<std::int32_t>(Below(static_cast<std::uint64_t>(room)));
            for (const auto& [at, kind] : hits)
                events.push_back({start + at, static_cast<std::int32_t>(v), Next(), kind});
            visitStarts_.push_back({visit.client, start});
        }
        // The planted clickers: one visit each, every click on the same ad.
        for (int i = 0; i < mix_.repeatedClickers; ++i) {
            const std::size_t v = static_cast<std::size_t>(count + i);
            visits[v].client = static_cast<int>(regularClients_) + i;
            const std::uint64_t ad = Next();
            std::int32_t t = static_cast<std::int32_t>(
                Below(static_cast<std::uint64_t>(std::max<std::int64_t>(1, span - 600))));
            for (int k = 0; k < RepeatedClicks(i); ++k) {
                events.push_back({t, static_cast<std::int32_t>(v), ad, HitKind::PaidClick});
                // The landing page's images, as a person's browser loads them.
                for (int r = 0; r < 4; ++r)
                    events.push_back({t + 1, static_cast<std::int32_t>(v), Next(), HitKind::Resource});
                t += static_cast<std::int32_t>(60 + Below(61));
            }
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const VisitEvent& a, const VisitEvent& b) { return a.time < b.time; });
    }

    // One of phraseVariety phrases of two words; beyond the first 256 the second word carries a
    // model number.
    std::string VariedPhrase(std::uint64_t r) const {
        const std::uint64_t i = r % static_cast<std::uint64_t>(std::max(1, mix_.phraseVariety));
        std::string phrase = std::string(kWords[i % 16]) + "+" + kWords[(i / 16) % 16];
        if (i >= 256) phrase += std::to_string(i / 256);
        return phrase;
    }

    Hit VisitHit(Visit& visit, HitKind kind, std::uint64_t n) {
        Hit h{};
        h.client = &clients_[static_cast<std::size_t>(visit.client)];
        h.visit = visit.ordinal;
        h.method = "GET";
        h.status = "200";
        h.referrer = "-";
        const bool first = visit.page.empty();
        switch (kind) {
        case HitKind::Robots:
            h.url = "/robots.txt";
            break;
        case HitKind::PaidClick:
            h.url = "/shop/item" + std::to_string((n >> 8) % 5000) + ".html?gclid=k" +
                    std::to_string(clickIds_++);
            h.referrer = std::string("http://www.google.com/search?hl=en&q=") + kWords[n % 16] + "+" +
                         kWords[(n >> 4) % 16];
            visit.page = h.url;
            visit.resourceRef = "http://www.example.com" + h.url;
            h.bytes = 5000;
            return h;
        case HitKind::Page: {
            const std::uint64_t k = n % 100;
            if (k < 55)
                h.url = "/shop/item" + std::to_string((n >> 8) % 5000) + ".html";
            else if (k < 70)
                h.url = "/search.php?q=" + std::string(kWords[(n >> 8) % 16]) + "+" + kWords[(n >> 12) % 16] +
                        "&page=" + std::to_string(1 + (n >> 16) % 5);
            else if (k < 80)
                h.url = "/index.html";
            else if (k < 87)
                h.url = "/shop/";
            else if (k < 93)
                h.url = "/shop/cart.html";
            else if (k < 96)
                h.url = "/contact.html";
            else
                h.url = "/news/" + std::to_string(2000 + (n >> 8) % 300) + ".htm";
            if (k >= 55 && k < 70 && (n >> 20) % 10 == 0) h.method = "POST";
            break;
        }
        case HitKind::Missing:
            h.url = "/shop/old-item" + std::to_string((n >> 8) % 700) + ".html";
            h.status = "404";
            break;
        case HitKind::Download:
            h.url = "/files/catalogue" + std::to_string((n >> 8) % 20) + ".pdf";
            break;
        case HitKind::Resource: {
            const std::uint64_t k = n % 10;
            if (k < 6)
                h.url = "/img/p" + std::to_string((n >> 8) % 800) + (n & 0x10000 ? ".jpg" : ".gif");
            else if (k < 8)
                h.url = "/css/site.css";
            else
                h.url = "/js/site.js";
            if ((n >> 20) % 5 == 0) h.status = "304";
            break;
        }
        }
        if (h.client->robot) {
            h.referrer = "-";
        } else if (kind == HitKind::Resource || kind == HitKind::Download || kind == HitKind::Missing) {
            h.referrer = first ? "-" : visit.resourceRef;
        } else if (first) {
            // The entry page: a search engine, a partner site, or typed in.
            const std::uint64_t ref = (n >> 24) % 1000;
            if (static_cast<double>((n >> 44) % 1000) < mix_.displayShare * 1000) {
                h.referrer =
                    "http://pagead2.googlesyndication.com/pagead/ads?client=ca-pub-42&url=http://www.site" +
                    std::to_string((n >> 8) % 200) + ".example/article.html&gclid=g" +
                    std::to_string(n % 100000);
            } else if (ref < static_cast<std::uint64_t>(mix_.searchShare * 2000)) {
                const char* engines[] = {
                    "http://www.google.com/search?hl=en&q=", "http://www.bing.com/search?q=",
                    "http://search.yahoo.com/search?p=", "http://www.google.fr/search?q="};
                if (mix_.phraseVariety > 0)
                    h.referrer = std::string(engines[ref % 4]) + VariedPhrase(n >> 8);
                else
                    h.referrer = std::string(engines[ref % 4]) + kWords[(ref >> 2) % 16] + "+" +
                                 kWords[(n >> 28) % 16];
                if (ref % 4 % 3 == 0 && static_cast<double>((n >> 50) % 1000) < mix_.paidSearchShare * 1000)
                    h.url += (h.url.find('?') == std::string::npos ? "?gclid=k" : "&gclid=k") +
                             std::to_string(n % 100000);
            } else if (ref < 700) {
                h.referrer = "http://www.partner" + std::to_string((n >> 28) % 40) + ".org/links.html";
            }
        } else if (kind == HitKind::Page && mix_.laterSearchShare > 0 &&
                   static_cast<double>((n >> 40) % 1000) < mix_.laterSearchShare * 1000) {
            h.referrer = std::string("http://www.google.com/search?hl=en&q=") + VariedPhrase(n >> 8);
        } else {
            h.referrer = visit.resourceRef;
        }
        if (kind == HitKind::Page) {
            visit.page = h.url;
            visit.resourceRef = "http://www.example.com" + h.url;
        }
        h.bytes = h.status[0] == '3'          ? 0
                  : h.status[0] == '4'        ? 320
                  : kind == HitKind::Download ? static_cast<int>(200000 + (n >> 32) % 2000000)
                                              : static_cast<int>(200 + (n >> 32) % 60000);
        return h;
    }

    LogMix mix_;
    std::uint64_t state_;
    std::vector<Client> clients_;
    std::size_t regularClients_ = 0;
    std::uint64_t clickIds_ = 0;
    std::vector<std::pair<int, std::int32_t>> visitStarts_; // client and first hit of each visit
};

} // namespace quarn::bench
