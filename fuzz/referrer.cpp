// Referrer analysis on arbitrary referrer texts: the first byte picks the external mark and the
// Unicode switch; no input may crash it, and every phrase it keeps is a non-empty text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "util/SiteContext.h"
#include "visitors/RefererManager.h"

namespace {

using namespace quarn;

class FuzzSession final : public ReferrerSession {
  public:
    bool AcceptsCookies() const override { return true; }
    void AddSearchReferral(const EngineReferral& r) override {
        if (r.phrase.empty()) std::abort();
    }
};

class FuzzDocument final : public RefererDocument {
  public:
    std::int32_t WordSetMinimum() const override { return 2; }
    std::filesystem::path RunStorePath() const override { return {}; }
    std::unique_ptr<ReferrerReportEngine> MakeReferrerReportEngine(std::string_view,
                                                                   const std::filesystem::path&) override {
        return nullptr;
    }
};

std::vector<SearchEngineDef> Engines() {
    const char* rows[][3] = {{"images.google.", "q", ""},  {"google.", "q", ""},
                             {"bing.com/images", "q", ""}, {"bing.com", "q", ""},
                             {"baidu.com", "wd", "word"},  {"x", "p", ""}};
    std::vector<SearchEngineDef> engines;
    for (const auto& r : rows) {
        SearchEngineDef e;
        e.pattern = r[0];
        e.name = r[0];
        e.param1 = r[1];
        e.param2 = r[2];
        engines.push_back(e);
    }
    return engines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static std::vector<SearchEngineDef> engines = Engines();
    static ReportDefinitionMap definitions;
    FuzzDocument document;
    RefererManager manager("/tmp", definitions, "/tmp", document);
    manager.SetSearchEngines(engines);
    CurrentSite().unicodeCharset = (data[0] & 2) != 0;
    const std::string_view referrer(reinterpret_cast<const char*>(data + 1), size - 1);
    FuzzSession session;
    manager.SetCurrentPageText("/page.html");
    manager.AnalyseReferrer(0, referrer, session, 0, true, ReferrerPageHit{1, 0, false}, 0, 1,
                            (data[0] & 1) != 0, false);
    manager.AnalyseReferrer(0, referrer, session, 1, false, ReferrerPageHit{1, 1, true}, 1, 1, true, false);
    manager.FinishScan();
    for (const auto& [phrase, stat] : manager.Statistics().phrases)
        if (phrase.empty() || stat.visitCount <= 0) std::abort();
    for (SearchEngineDef& e : engines)
        e.ResetScanData();
    return 0;
}
