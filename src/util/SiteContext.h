// The process-wide texts and switches of the open project that the shared text functions read:
// site domain, saved site domain, site default page, query policy and character-set switches.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The document writes these while no job runs (project open, project-selection dialog); worker
// threads only read them.
struct SiteContext {
    std::string siteDomain = "xxx";       // the project's own domain
    std::string savedSiteDomain = "shon"; // restored by the project-selection dialog
    std::string siteDefaultPage;          // empty or beginning with '/'
    int queryPolicy = 0;         // iDiscardQueries: 0 keep, 1 discard, 2 discard listed, 3 keep listed
    bool unicodeCharset = false; // the program-wide copy of the project's b_unicode
    bool arabicCharset = false;  // the program-wide copy of the project's is_arabic

    // Writes the project's domain into both the site domain and the saved site domain.
    void SetSiteDomain(std::string_view domain);
    // The project-selection dialog's way back after it listed projects under their own domains.
    void RestoreSiteDomain() { siteDomain = savedSiteDomain; }
    // The site default page from a project's default page name: empty for the four built-in
    // names (any letter case), otherwise the name with a leading '/' added when missing. An
    // empty name changes nothing.
    void SetDefaultPageName(std::string_view pageName);
};

// The one context of the process.
SiteContext& CurrentSite();

} // namespace quarn
