// Speed of the per-hit text functions: URL and referrer normalisation, splitting and decoding,
// file types, client addresses and the calendar. One line per stage, `NAME key=value ...`, items
// per second on one core. Usage: text_bench [STAGE...] (default: every stage).
//
// Stages are entries of Stages() below; a later stage is one more entry with its own name.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "TextBenchData.h"
#include "util/ArabicDecoding.h"
#include "util/Calendar.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"
#include "util/IPV6sorter.h"
#include "util/PercentDecoding.h"
#include "util/UrlFunctions.h"

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

constexpr double kTargetPerSecond = 2000000;
constexpr std::size_t kUrls = 1000000;
constexpr std::size_t kIpv4 = 1000000;
constexpr std::size_t kIpv6 = 100000;
constexpr std::size_t kCalendar = 10000000;
constexpr std::string_view kSiteDomain = "example.com";

// Defeats dead-code elimination of the measured calls.
volatile std::uint64_t g_sink = 0;

constexpr int kRepeats = 3;

// Items per second of fn(), which handles `items` items: the best of kRepeats runs, so that a
// busy machine disturbs the figure less.
template <typename F> double PerSecond(std::size_t items, F&& fn) {
    double best = 0;
    for (int r = 0; r < kRepeats; ++r) {
        const auto start = Clock::now();
        fn();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds > 0) best = std::max(best, static_cast<double>(items) / seconds);
    }
    return best;
}

// One output line: the stage name, its item count, each figure, and whether the slowest figure
// that the target applies to reaches it.
class Line {
  public:
    Line(const char* name, std::size_t items) : text_(name) { Add("items", static_cast<double>(items)); }
    Line& Rate(const char* key, double perSecond, bool targeted = true) {
        Add(key, perSecond);
        if (targeted && (slowest_ < 0 || perSecond < slowest_)) slowest_ = perSecond;
        return *this;
    }
    void Print() {
        if (slowest_ >= 0) {
            Add("target_per_s", kTargetPerSecond);
            text_ += slowest_ >= kTargetPerSecond ? " met=yes" : " met=no";
        }
        std::printf("%s\n", text_.c_str());
        std::fflush(stdout);
    }

  private:
    void Add(const char* key, double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s=%.0f", key, v);
        text_ += buf;
    }
    std::string text_;
    double slowest_ = -1;
};

// Shared inputs, generated once before the first stage that needs them.
struct Inputs {
    std::vector<std::string> urls, referrers, ipv4, ipv6;
    static const Inputs& Get() {
        static const Inputs in = [] {
            Inputs i;
            bench::TextGenerator g(20101215);
            i.urls.reserve(kUrls);
            i.referrers.reserve(kUrls);
            for (std::size_t k = 0; k < kUrls; ++k)
                i.urls.push_back(g.Url());
            for (std::size_t k = 0; k < kUrls; ++k)
                i.referrers.push_back(g.Referrer(kSiteDomain));
            for (std::size_t k = 0; k < kIpv4; ++k)
                i.ipv4.push_back(g.Ipv4());
            for (std::size_t k = 0; k < kIpv6; ++k)
                i.ipv6.push_back(g.Ipv6());
            return i;
        }();
        return in;
    }
};

void UrlStage() {
    const Inputs& in = Inputs::Get();
    std::string buf, query;
    buf.reserve(4096);
    query.reserve(1024);
    std::uint64_t sink = 0;
    Line line("url_text", in.urls.size());
    line.Rate("normalise_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      buf.assign(u);
                      NormalizeDefaultPage(buf, true, "");
                      sink += buf.size();
                  }
              }));
    line.Rate("lower_before_query_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      buf.assign(u);
                      MakeLowerBeforeQuery(buf);
                      sink += static_cast<unsigned char>(buf[1]);
                  }
              }));
    line.Rate("split_discard_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      buf.assign(u);
                      SplitPageAndQuery(buf, false, query, nullptr, kQueryDiscard, false);
                      sink += buf.size() + query.size();
                  }
              }));
    const QueryExtensionList listed = {{"*", {"sid", "phpsessid"}}, {".php", {"ref"}}};
    line.Rate("split_listed_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      buf.assign(u);
                      SplitPageAndQuery(buf, false, query, &listed, kQueryDiscardListed, false);
                      sink += buf.size() + query.size();
                  }
              }));
    line.Rate("unescape_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      buf.assign(u);
                      UnescapeUrl(buf);
                      sink += buf.size();
                  }
              }));
    line.Rate("equivalent_per_s", PerSecond(in.urls.size(), [&] {
                  std::string_view previous = "/shop/";
                  for (const std::string& u : in.urls) {
                      sink += isEquivalentURL(previous, u, true, "");
                      previous = u;
                  }
              }));
    g_sink = g_sink + sink;
    line.Print();
}

void ReferrerStage() {
    const Inputs& in = Inputs::Get();
    std::string buf;
    buf.reserve(4096);
    std::uint64_t sink = 0;
    Line line("referrer_text", in.referrers.size());
    line.Rate("external_per_s", PerSecond(in.referrers.size(), [&] {
                  for (const std::string& r : in.referrers)
                      sink += IsExternalReferrer(r, true, kSiteDomain);
              }));
    line.Rate("unescape_per_s", PerSecond(in.referrers.size(), [&] {
                  for (const std::string& r : in.referrers) {
                      buf.assign(r);
                      UnescapeUrl(buf);
                      sink += buf.size();
                  }
              }));
    std::vector<EscapedSegment> segments;
    segments.reserve(64);
    line.Rate("split_escaped_per_s", PerSecond(in.referrers.size(), [&] {
                  for (const std::string& r : in.referrers) {
                      buf.assign(r);
                      segments.clear();
                      sink += SplitEscapedText(buf, segments, true) + segments.size();
                  }
              }));
    std::size_t longest = 0;
    for (const std::string& r : in.referrers)
        longest = std::max(longest, r.size());
    std::vector<char16_t> units(longest + 1);
    std::vector<unsigned char> bytes(longest + 1);
    line.Rate("arabic_decode_per_s", PerSecond(in.referrers.size(), [&] {
                  for (const std::string& r : in.referrers) {
                      std::size_t count = 0;
                      sink += DecodePercentUtf8(r, units.data(), bytes.data(), count) + count;
                  }
              }));
    g_sink = g_sink + sink;
    line.Print();
}

void ClassifyStage() {
    const Inputs& in = Inputs::Get();
    FileTypeClassifier c;
    for (const char* e : {"html", "htm", "php", "asp", "aspx", "jsp", "cgi", "shtml", "txt", "xml"})
        c.AddFileType(e, "PAGE");
    for (const char* e : {"gif", "jpg", "jpeg", "png", "css", "js", "ico", "swf", "bmp", "json"})
        c.AddFileType(e, "RESOURCE");
    for (const char* e : {"zip", "pdf", "exe", "mp3", "gz", "doc", "xls", "rss"})
        c.AddFileType(e, "FILE");
    std::uint64_t sink = 0;
    Line line("file_type", in.urls.size());
    line.Rate("extension_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      bool r = false, p = false, f = false;
                      sink += c.GetUrlExtension(u, r, p, f).size() + r + 2 * p + 4 * f;
                  }
              }));
    line.Rate("classify_per_s", PerSecond(in.urls.size(), [&] {
                  for (const std::string& u : in.urls) {
                      bool r = false, p = false, f = false;
                      c.ClassifyUrl(u, r, p, f);
                      sink += r + 2 * p + 4 * f;
                  }
              }));
    g_sink = g_sink + sink;
    line.Print();
}

void Ipv4Stage() {
    const Inputs& in = Inputs::Get();
    std::vector<std::uint32_t> numbers(in.ipv4.size());
    std::string ipv6Text, out;
    out.reserve(64);
    std::uint64_t sink = 0;
    Line line("ipv4_address", in.ipv4.size());
    line.Rate("parse_per_s", PerSecond(in.ipv4.size(), [&] {
                  for (std::size_t k = 0; k < in.ipv4.size(); ++k) {
                      bool ok = false;
                      numbers[k] = ParseIpAddress(in.ipv4[k], ok, ipv6Text);
                      sink += ok;
                  }
              }));
    line.Rate("format_per_s", PerSecond(numbers.size(), [&] {
                  for (std::uint32_t n : numbers) {
                      FormatIpAddress(out, n, 0, nullptr);
                      sink += out.size();
                  }
              }));
    g_sink = g_sink + sink;
    line.Print();
}

void Ipv6Stage() {
    const Inputs& in = Inputs::Get();
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("quarn-text-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);

    std::string ipv6Text, out;
    ipv6Text.reserve(256);
    out.reserve(64);
    std::uint64_t sink = 0;
    std::vector<std::uint32_t> numbers(in.ipv6.size(), 0);
    Line line("ipv6_address", in.ipv6.size());
    line.Rate("parse_per_s", PerSecond(in.ipv6.size(), [&] {
                  for (const std::string& a : in.ipv6) {
                      bool ok = false;
                      std::uint32_t n = ParseIpAddress(a, ok, ipv6Text);
                      std::string ipv4;
                      if (n == 1 && ParseClientAddress(ipv6Text, n, ipv4, 0)) sink += ipv4.size();
                      sink += n;
                  }
              }));
    line.Rate("groups_per_s", PerSecond(in.ipv6.size(), [&] {
                  std::uint16_t groups[8];
                  for (const std::string& a : in.ipv6) {
                      ParseIpv6Address(a, groups);
                      sink += groups[7];
                  }
              }));
    // Numbering: every address seen for the first time (a fresh sorter each run), then the same
    // addresses again, as the later hits of their visitors ask for them.
    int run = 0;
    line.Rate("number_new_per_s", PerSecond(in.ipv6.size(), [&] {
                  const std::filesystem::path f = folder / std::to_string(run++);
                  std::filesystem::create_directories(f);
                  IPV6sorter sorter(f, true);
                  for (std::size_t k = 0; k < in.ipv6.size(); ++k)
                      numbers[k] = sorter.GetOrAddNumber(in.ipv6[k]);
                  std::filesystem::remove_all(f); // before the destructor: nothing to write
              }));
    {
        IPV6sorter sorter(folder);
        for (const std::string& a : in.ipv6)
            sorter.GetOrAddNumber(a);
        line.Rate("number_known_per_s", PerSecond(in.ipv6.size(), [&] {
                      for (std::size_t k = 0; k < in.ipv6.size(); ++k)
                          numbers[k] = sorter.GetOrAddNumber(in.ipv6[k]);
                  }));
        const auto start = Clock::now();
        sink += sorter.Flush();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        line.Rate("append_records_per_s", seconds > 0 ? sorter.RecordCount() / seconds : 0, false);
    }
    // The look-up of a record number in the "ipv6" file: cached, checked against the file.
    Ipv6RecordFile file(folder);
    line.Rate("lookup_per_s",
              PerSecond(numbers.size(),
                        [&] {
                            for (std::uint32_t n : numbers) {
                                FormatIpAddress(out, n, kIpv6AddressFlag, &file);
                                sink += out.size();
                            }
                        }),
              false);
    std::filesystem::remove_all(folder, ec);
    g_sink = g_sink + sink;
    line.Print();
}

void CalendarStage() {
    std::uint64_t sink = 0;
    Line line("calendar", kCalendar);
    // Dates spread over the calendar's whole span, fields in range.
    constexpr std::size_t kDistinct = 4096;
    std::vector<std::tm> dates(kDistinct);
    std::vector<std::int32_t> times(kDistinct);
    bench::TextGenerator g(1992);
    for (std::size_t k = 0; k < kDistinct; ++k) {
        std::tm& d = dates[k];
        d = std::tm{};
        d.tm_year = 92 + g.Pick(40);
        d.tm_mon = g.Pick(12);
        d.tm_mday = 1 + g.Pick(28);
        d.tm_hour = g.Pick(24);
        d.tm_min = g.Pick(60);
        d.tm_sec = g.Pick(60);
        times[k] = DateToSeconds(d);
    }
    line.Rate("to_seconds_per_s", PerSecond(kCalendar, [&] {
                  for (std::size_t k = 0; k < kCalendar; ++k)
                      sink += static_cast<std::uint32_t>(DateToSeconds(dates[k % kDistinct]));
              }));
    line.Rate("to_date_per_s", PerSecond(kCalendar, [&] {
                  std::tm d{};
                  for (std::size_t k = 0; k < kCalendar; ++k) {
                      SecondsToDate(times[k % kDistinct] + static_cast<std::int32_t>(k & 1023), d);
                      sink += static_cast<unsigned>(d.tm_mday + d.tm_sec);
                  }
              }));
    g_sink = g_sink + sink;
    line.Print();
}

struct Stage {
    const char* name;
    std::function<void()> run;
};

const std::vector<Stage>& Stages() {
    static const std::vector<Stage> stages = {
        {"url_text", UrlStage},      {"referrer_text", ReferrerStage}, {"file_type", ClassifyStage},
        {"ipv4_address", Ipv4Stage}, {"ipv6_address", Ipv6Stage},      {"calendar", CalendarStage},
    };
    return stages;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> wanted(argv + 1, argv + argc);
    for (const Stage& s : Stages()) {
        bool run = wanted.empty();
        for (std::string_view w : wanted)
            run = run || w == s.name;
        if (run) s.run();
    }
    return 0;
}
