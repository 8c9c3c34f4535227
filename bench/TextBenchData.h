// Generator of realistic request URLs, referrers and client addresses for the text benchmarks:
// fixed seeds, so that every run measures the same texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::bench {

class TextGenerator {
  public:
    explicit TextGenerator(std::uint32_t seed) : rng_(seed) {}

    // A request URL: a path of one to four segments, an extension or a directory, often a query
    // with percent-escaped UTF-8 values, sometimes a fragment.
    std::string Url() {
        std::string u;
        const int segments = 1 + Pick(4);
        for (int i = 0; i < segments; ++i) {
            u.push_back('/');
            u += kSegments[Pick(std::size(kSegments))];
        }
        const int shape = Pick(100);
        if (shape < 12) {
            u.push_back('/'); // a directory
        } else if (shape < 20) {
            u += Pick(2) ? "/index.html" : "/default.asp";
        } else {
            u.push_back('.');
            u += kExtensions[Pick(std::size(kExtensions))];
        }
        if (Pick(100) < 45) {
            u.push_back('?');
            const int params = 1 + Pick(3);
            for (int i = 0; i < params; ++i) {
                if (i) u.push_back('&');
                u += kParams[Pick(std::size(kParams))];
                u.push_back('=');
                u += Pick(3) ? std::to_string(Pick(100000)) : Phrase();
            }
        }
        if (Pick(100) < 3) u += "#top";
        if (Pick(100) < 15) MixCase(u);
        return u;
    }

    // A referrer: "-", a page of the site itself (siteDomain), a search engine's result page with
    // an escaped phrase (sometimes escaped twice), or a link from another site.
    std::string Referrer(std::string_view siteDomain) {
        const int kind = Pick(100);
        if (kind < 25) return "-";
        std::string r = "http://";
        if (kind < 55) {
            if (Pick(2)) r += "www.";
            r += siteDomain;
            r += Url();
            return r;
        }
        if (kind < 85) {
            const std::string_view engine = kEngines[Pick(std::size(kEngines))];
            r += engine;
            std::string phrase = Phrase();
            if (Pick(100) < 10) { // escaped twice
                std::string twice;
                for (char c : phrase) {
                    twice.push_back(c);
                    if (c == '%') twice += "25";
                }
                phrase = std::move(twice);
            }
            r += phrase;
            if (Pick(2)) r += "&hl=en&start=" + std::to_string(10 * Pick(5));
            return r;
        }
        r += kOtherSites[Pick(std::size(kOtherSites))];
        r += Url();
        return r;
    }

    std::string Ipv4() {
        const unsigned a = 1 + Pick(223), b = Pick(256), c = Pick(256), d = 1 + Pick(254);
        if (Pick(100) < 5) // a host name that carries the address
            return "ip-" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c) + "-" +
                   std::to_string(d) + ".dsl.example.net";
        return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
               std::to_string(d);
    }

    // Mostly native IPv6 addresses, some that carry an IPv4 address (mapped, 6to4, Teredo).
    std::string Ipv6() {
        const int kind = Pick(100);
        if (kind < 10)
            return "::ffff:" + std::to_string(1 + Pick(223)) + "." + std::to_string(Pick(256)) + "." +
                   std::to_string(Pick(256)) + "." + std::to_string(Pick(256));
        if (kind < 15) return "2002:" + Hex16() + ":" + Hex16() + "::" + Hex16();
        if (kind < 18) return "2001:0000:4136:e378:8000:" + Hex16() + ":" + Hex16() + ":" + Hex16();
        std::string s = Pick(2) ? "2001:db8:" : "2a02:" + Hex16() + ":";
        const int groups = 2 + Pick(4);
        for (int i = 0; i < groups; ++i) {
            if (i) s.push_back(':');
            s += Hex16();
        }
        if (Pick(3) == 0) s += "::" + Hex16();
        return s;
    }

    int Pick(std::size_t n) { return static_cast<int>(rng_() % n); }

  private:
    // A search phrase: plain words joined by '+', or escaped UTF-8 words (Latin, Central
    // European, Cyrillic, Arabic).
    std::string Phrase() {
        std::string p;
        const int words = 1 + Pick(3);
        for (int i = 0; i < words; ++i) {
            if (i) p += Pick(2) ? "+" : "%20";
            p += kWords[Pick(std::size(kWords))];
        }
        return p;
    }

    std::string Hex16() {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string h;
        unsigned v = static_cast<unsigned>(Pick(0x10000));
        do {
            h.insert(h.begin(), kDigits[v & 15]);
            v >>= 4;
        } while (v);
        return h;
    }

    void MixCase(std::string& s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z' && Pick(4) == 0) c = static_cast<char>(c - 32);
    }

    static constexpr std::string_view kSegments[] = {
        "shop",   "products",  "news",  "blog",    "2010",   "images", "img",       "css",
        "js",     "downloads", "about", "contact", "en",     "fr",     "catalogue", "item",
        "search", "cart",      "user",  "archive", "static", "media",  "docs",      "help"};
    static constexpr std::string_view kExtensions[] = {
        "html", "htm", "php", "asp", "aspx", "gif", "jpg", "png", "css", "js",  "zip", "pdf",
        "exe",  "ico", "swf", "xml", "cgi",  "jsp", "txt", "GIF", "JPG", "mp3", "rss", "json"};
    static constexpr std::string_view kParams[] = {"id",   "sid", "cat",        "page",      "q",
                                                   "lang", "ref", "utm_source", "PHPSESSID", "sort"};
    static constexpr std::string_view kWords[] = {"shoes",
                                                  "red",
                                                  "cheap",
                                                  "flights",
                                                  "new",
                                                  "york",
                                                  "hotel",
                                                  "paris",
                                                  "caf%C3%A9",
                                                  "cr%C3%A8me",
                                                  "%C5%9Bwiat",
                                                  "%C4%8Desky",
                                                  "%D0%BC%D0%BE%D1%81%D0%BA%D0%B2%D0%B0",
                                                  "%D8%A8%D8%B3%D9%85",
                                                  "%D9%83%D8%AA%D8%A7%D8%A8",
                                                  "m%C3%BCnchen",
                                                  "100%25",
                                                  "a%26b",
                                                  "%E2%82%AC",
                                                  "z%C3%BCrich"};
    static constexpr std::string_view kEngines[] = {
        "www.google.com/search?q=", "www.google.fr/search?hl=fr&q=", "search.yahoo.com/search?p=",
        "www.bing.com/search?q=",   "yandex.ru/yandsearch?text=",    "search.msn.com/results.aspx?q="};
    static constexpr std::string_view kOtherSites[] = {
        "forum.example.org", "blog.other.net", "links.example.co.uk", "news.site.com", "www.partner.de"};

    std::mt19937 rng_;
};

} // namespace quarn::bench
