#include "util/SiteContext.h"

#include "platform/AsciiText.h"

namespace quarn {

void SiteContext::SetSiteDomain(std::string_view domain) {
    siteDomain.assign(domain);
    savedSiteDomain.assign(domain);
}

void SiteContext::SetDefaultPageName(std::string_view pageName) {
    if (pageName.empty()) return;
    const std::string lower = ToLowerAscii(pageName);
    if (lower == "default.asp" || lower == "default.aspx" || lower == "index.html" || lower == "index.htm") {
        siteDefaultPage.clear();
        return;
    }
    siteDefaultPage.clear();
    if (pageName.empty() || pageName.front() != '/') siteDefaultPage.push_back('/');
    siteDefaultPage.append(pageName);
}

SiteContext& CurrentSite() {
    static SiteContext context;
    return context;
}

} // namespace quarn
