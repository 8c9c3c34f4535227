// Speed of the scan's lookup caches: 1,000,000 numberings of page, query and referrer texts of
// which 90% were met before, against an ordered map, and the reload of a page table.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "store/TextDictionary.h"

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kNumberings = 1000000;
constexpr std::size_t kNewEvery = 10; // one text in ten is new: 90% repeats

// The texts of one kind in the order a scan meets them.
std::vector<std::string> Sequence(const char* kind, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> distinct;
    std::vector<std::string> seq;
    seq.reserve(kNumberings);
    for (std::size_t i = 0; i < kNumberings; ++i) {
        if (i % kNewEvery == 0) {
            const auto n = distinct.size();
            std::string t;
            if (std::string_view(kind) == "pages")
                t = "/catalogue/section" + std::to_string(n % 97) + "/product-" + std::to_string(n) + ".html";
            else if (std::string_view(kind) == "queries")
                t = "id=" + std::to_string(n) + "&lang=en&ref=newsletter" + std::to_string(n % 13);
            else
                t = "http://www.site" + std::to_string(n % 5000) + ".example.com/path/" + std::to_string(n) +
                    "?q=shoes";
            distinct.push_back(t);
            seq.push_back(std::move(t));
        } else {
            seq.push_back(distinct[std::uniform_int_distribution<std::size_t>(0, distinct.size() - 1)(rng)]);
        }
    }
    return seq;
}

template <class F> double PerSecond(std::size_t ops, F&& f) {
    const auto start = Clock::now();
    f();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return s > 0 ? static_cast<double>(ops) / s : 0;
}

} // namespace

int main() {
    const char* kinds[] = {"pages", "queries", "referer_pages"};
    TextDictionary* caches[] = {&TheLookupCaches().pages, &TheLookupCaches().queries,
                                &TheLookupCaches().refererPages};
    std::int64_t check = 0;
    double totalOps = 0, totalSeconds = 0;
    for (int k = 0; k < 3; ++k) {
        const std::vector<std::string> seq = Sequence(kinds[k], 7u + static_cast<std::uint32_t>(k));
        TextDictionary& cache = *caches[k];
        cache.Clear();
        const double quarn = PerSecond(seq.size(), [&] {
            for (const std::string& t : seq)
                check += cache.Number(t);
        });
        // The baseline: an ordered map from text to number.
        std::map<std::string, std::int32_t, std::less<>> ordered;
        const double map = PerSecond(seq.size(), [&] {
            for (const std::string& t : seq) {
                auto it = ordered.find(t);
                if (it == ordered.end())
                    it = ordered.emplace(t, static_cast<std::int32_t>(ordered.size())).first;
                check += it->second;
            }
        });
        totalOps += static_cast<double>(seq.size());
        totalSeconds += static_cast<double>(seq.size()) / quarn;
        std::printf(
            "lookup_%s numberings=%zu distinct=%zu quarn_per_s=%.0f ordered_map_per_s=%.0f ratio=%.2f\n",
            kinds[k], seq.size(), cache.Size(), quarn, map, map > 0 ? quarn / map : 0.0);
    }
    std::printf("lookup_all numberings=%.0f quarn_per_s=%.0f\n", totalOps, totalOps / totalSeconds);

    // Reload: the page cache written to a store and read back, as a continued scan does.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quarn_lookup_bench.db";
    {
        DBInterface store;
        store.createDatabase(path);
        store.openDatabase(path);
        AppendNumberedTexts(store, path, kPagesTable, TheLookupCaches().pages.EntriesBetween(-1), 1);
    }
    const std::size_t rows = TheLookupCaches().pages.Size();
    int last = -1;
    const double reload = PerSecond(rows, [&] { last = LoadPageTable(path, nullptr); });
    std::printf("lookup_reload rows=%zu last=%d rows_per_s=%.0f\n", rows, last, reload);
    std::filesystem::remove(path);
    std::filesystem::remove_all(DBInterface::indexFolderFor(path));
    std::fprintf(stderr, "check %lld\n", static_cast<long long>(check));
    return 0;
}
