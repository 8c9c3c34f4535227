// Generated access logs for the benchmarks: NCSA combined (with a cookie field) and W3C
// extended, with a realistic mix: a pool of clients, pages, images and downloads, search and
// site referrers, identity cookies and a share of robots. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quarn::bench {

struct LogMix {
    int clients = 50000;
    double robotShare = 0.05;
    double searchShare = 0.20;   // referrals from a search engine
    double cookieShare = 0.70;   // hits of clients that keep an identity cookie
    std::uint64_t seed = 42;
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
            clients_.push_back(std::move(c));
        }
    }

    // One NCSA combined line (no terminator) at second t of 2011-10-10 onwards.
    void NcsaLine(std::string& out, std::int64_t t) {
        Hit h = NextHit();
        char date[40];
        Date(t, date, true);
        out.clear();
        out += h.client->address;
        out += " - - [";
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
            if (w3c) W3cLine(line, t);
            else NcsaLine(line, t);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), f);
            bytes += static_cast<std::int64_t>(line.size());
        }
        std::fclose(f);
        return bytes;
    }

private:
    struct Client {
        std::string address, agent, id;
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

    static constexpr const char* kAgents[] = {
        "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.2 (KHTML, like Gecko) Chrome/15.0.874.106 Safari/535.2",
        "Mozilla/5.0 (Windows NT 6.1; rv:7.0.1) Gecko/20100101 Firefox/7.0.1",
        "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727)",
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_7_2) AppleWebKit/534.51.22 (KHTML, like Gecko) Version/5.1.1 Safari/534.51.22",
        "Mozilla/5.0 (iPhone; CPU iPhone OS 5_0 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Mobile/9A334",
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
    static constexpr const char* kWords[] = {"blue",  "shoes", "cheap", "garden", "chair", "red",   "table", "lamp",
                                             "sofa",  "wood",  "oak",   "metal",  "kids",  "sale",  "new",   "best"};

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
        for (char c : s) out += c == ' ' ? '+' : c;
    }
    static void Date(std::int64_t t, char* out, bool ncsa) {
        static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        int day = 10 + static_cast<int>(t / 86400); // from 10 October 2011, into November
        int month = 9;
        if (day > 31) {
            day -= 31;
            month = 10;
        }
        int h = static_cast<int>(t % 86400 / 3600), m = static_cast<int>(t % 3600 / 60), s = static_cast<int>(t % 60);
        if (ncsa) std::snprintf(out, 40, "%02d/%s/2011:%02d:%02d:%02d", day, kMonths[month], h, m, s);
        else std::snprintf(out, 40, "2011-%02d-%02d %02d:%02d:%02d", month + 1, day, h, m, s);
    }

    Hit NextHit() {
        Hit h{};
        // A few clients are much busier than the rest.
        std::uint64_t r = Next();
        std::size_t pick = (r % 4 == 0) ? (r >> 8) % (clients_.size() / 100 + 1) : (r >> 8) % clients_.size();
        h.client = &clients_[pick];
        h.visit = static_cast<int>((r >> 40) % 64);
        std::uint64_t k = Next() % 100;
        std::uint64_t n = Next();
        if (h.client->robot && k < 3) {
            h.url = "/robots.txt";
        } else if (k < 45) {
            h.url = "/shop/item" + std::to_string(n % 5000) + ".html";
        } else if (k < 55) {
            h.url = "/search.php?q=" + std::string(kWords[n % 16]) + "+" + kWords[(n >> 8) % 16] + "&page=" +
                    std::to_string(1 + (n >> 16) % 5);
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

    LogMix mix_;
    std::uint64_t state_;
    std::vector<Client> clients_;
};

} // namespace quarn::bench
