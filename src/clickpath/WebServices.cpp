#include "clickpath/WebServices.h"

#include <cstdlib>
#include <mutex>
#include <utility>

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

WebServiceSettings WebServiceSettingsFromEnvironment() { return WebServiceSettingsWith({}, {}); }

WebServiceSettings WebServiceSettingsWith(std::string storedService, std::string storedPrefix) {
    WebServiceSettings s;
    s.serviceAddress = std::move(storedService);
    if (!storedPrefix.empty()) s.enginePrefix = std::move(storedPrefix);
    if (const char* v = std::getenv("QUARN_WEB_SERVICE")) s.serviceAddress = v;
    if (const char* v = std::getenv("QUARN_SEARCH_ENGINE_PREFIX"); v && *v) s.enginePrefix = v;
    return s;
}

void UseStoredWebServiceAddresses(std::string storedService, std::string storedPrefix) {
    const WebServiceSettings addresses =
        WebServiceSettingsWith(std::move(storedService), std::move(storedPrefix));
    auto& h = Holder();
    std::lock_guard lock(h.mutex);
    h.settings.serviceAddress = addresses.serviceAddress;
    h.settings.enginePrefix = addresses.enginePrefix;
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
