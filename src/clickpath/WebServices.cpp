#include "clickpath/WebServices.h"

#include <cstdlib>
#include <mutex>

namespace quarn {

namespace {

struct SettingsHolder {
    std::mutex mutex;
    WebServiceSettings settings = WebServiceSettingsFromEnvironment();
};

SettingsHolder& Holder() {
    static SettingsHolder holder;
    return holder;
}

} // namespace

WebServiceSettings WebServiceSettingsFromEnvironment() {
    WebServiceSettings s;
    if (const char* v = std::getenv("QUARN_WEB_SERVICE")) s.serviceAddress = v;
    if (const char* v = std::getenv("QUARN_SEARCH_ENGINE_PREFIX"); v && *v) s.enginePrefix = v;
    return s;
}

WebServiceSettings CurrentWebServiceSettings() {
    auto& h = Holder();
    std::lock_guard lock(h.mutex);
    return h.settings;
}

void SetWebServiceSettings(const WebServiceSettings& settings) {
    auto& h = Holder();
    std::lock_guard lock(h.mutex);
    h.settings = settings;
}

} // namespace quarn
