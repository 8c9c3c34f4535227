// Reads arbitrary bytes as KWOptimizer.db: the header, every record its count names and the
// complete records only, then writes the phrase map back and reads it again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ppc/KWOptimizer.h"

namespace {

class FuzzProject final : public quarn::KeywordProject {
public:
    std::filesystem::path ResultFolder() const override { return Folder(); }
    bool IsCumulative() const override { return true; }
    const quarn::GoalState* Goals() const override { return nullptr; }

    static std::filesystem::path Folder() {
        static const std::filesystem::path dir = [] {
            auto d = std::filesystem::temp_directory_path() / ("quarn-fuzz-kw-" + std::to_string(::getpid()));
            std::filesystem::create_directories(d);
            return d;
        }();
        return dir;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzProject project;
    const std::filesystem::path p = FuzzProject::Folder() / quarn::kKeywordFileName;
    if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    quarn::KWOptimizer kw;
    kw.SetDocument(&project);
    (void)kw.HasData();
    std::int32_t chosen = 0, conversion = 0;
    kw.LoadDb(chosen, conversion);
    const std::size_t loaded = kw.Keywords().size();
    kw.ComputeRatios();
    kw.SaveDb();
    kw.Keywords().clear();
    conversion = 0;
    kw.LoadDb(chosen, conversion);
    if (kw.Keywords().size() != loaded) __builtin_trap();
    kw.ComputeScores();
    return 0;
}
