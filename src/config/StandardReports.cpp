// The template data: reviewed as a whole, extended by the report generators as they need
// columns. A generator fills only the column kinds it knows and skips the others without
// leaving room for them, so each report lists only kinds its generator writes (the browsers
// report, for one, writes its visits into the hits column). Row keys (position 16) and sub
// groups (position 17) select the builders of the referrer section; the referrer reports are
// numbered so that the eleventh of them in id order is the pages-by-search-engine cross table.
#include "config/StandardReports.h"

#include <map>

#include "config/ColumnKindVocabulary.h"

namespace quarn {

namespace {

struct StandardReport {
    int id;
    const char* name;
    int level;        // 0 category, 1 report
    int owner;        // category id above the report
    const char* keyKind;
    const char* subGroup;
    bool referrer;
    int sortColumn;   // 1-based store field
    bool ascending;
    int htmlRows;
    int maxRows;      // -1: all
    bool excludeSpider;
    bool excludeHumans;
    const char* htmlFile;
    std::vector<StandardColumn> columns;
    bool fixedColumns = false;
};

constexpr int kCatTraffic = 90;
constexpr int kCatVisitors = 91;
constexpr int kCatPages = 92;
constexpr int kCatReferrers = 93;
constexpr int kCatSearch = 94;
constexpr int kCatErrors = 95;
constexpr int kCatPaid = 96;
constexpr int kCatCustom = 97;

const std::vector<StandardReport>& Reports() {
    static const std::vector<StandardReport> reports = {
        // Referrer section.
        {1, "Search Engines", 1, kCatSearch, "SEARCH_ENGINE", "NULL", true, 2, false, 30, -1, true, false,
         "search_engines.html",
         {{"SEARCH_ENGINE", "Search Engine"}, {"NB_PAGES", "Nb Visitors"}, {"PERCENT_VERT", "%"},
          {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
        {14, "Search Engines and Pages", 1, kCatSearch, "SEARCH_ENGINE", "PAGE", true, 3, false, 30, -1, true, false,
         "engines_pages.html",
         {{"SEARCH_ENGINE", "Search Engine"}, {"PAGE", "Page"}, {"NB_PAGES", "Nb Pages"},
          {"OWNER_PRIMARY_KEY", "Owner"}}},
        {16, "Referred Pages", 1, kCatReferrers, "PAGE", "NULL", true, 2, false, 30, -1, true, false,
         "referred_pages.html",
         {{"PAGE", "Page"}, {"NB_PAGES", "Number of\\nTimes"}, {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"},
          {"AVG_PAGE_PER_VIS", "Avg nb pages\\nper visitor"}, {"NB_VISITS", "Nb Visitors"},
          {"F_RETURNING_VISITOR", "% returning\\nvisitors"}, {"F_PAID_SEARCH", "% vis. paid\\nsearch (ppc)"}}},
        {18, "Keywords", 1, kCatSearch, "WORD_SET", "NULL", true, 2, false, 30, -1, true, false,
         "keywords.html",
         {{"WORD_SET", "Keywords"}, {"NB_PAGES", "Nb Hits"}, {"AVG_PAGE_PER_VIS", "Avg nb pages\\nper visitor"},
          {"NB_VISITS", "Nb Visitors"}, {"F_PAID_SEARCH", "% vis. paid\\nsearch (ppc)"},
          {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"}, {"F_KEYWORDS_PRICE", "Keywords\\n$/click"}}},
        {19, "Search Phrases", 1, kCatSearch, "PHRASES", "NULL", true, 2, false, 30, -1, true, false,
         "search_phrases.html",
         {{"PHRASE", "Search Phrase"}, {"NB_PAGES", "Nb Hits"}, {"AVG_PAGE_PER_VIS", "Avg nb pages\\nper visitor"},
          {"NB_VISITS", "Nb Visitors"}, {"F_PAID_SEARCH", "% vis. paid\\nsearch (ppc)"},
          {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"},
          {"F_PERCENT_ACCEPT_COOKIES", "% vis. with\\ncookie enable"}, {"F_KEYWORDS_PRICE", "Keywords\\n$/click"}}},
        {20, "Search Words", 1, kCatSearch, "WORDS", "NULL", true, 2, false, 30, -1, true, false,
         "search_words.html",
         {{"WORD", "Word"}, {"NB_PAGES", "Nb Pages"}, {"AVG_PAGE_PER_VIS", "Avg nb pages\\nper visitor"},
          {"NB_VISITS", "Nb Visitors"}, {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"}}},
        {21, "External Referrers", 1, kCatReferrers, "REFERERS_SHORT", "NULL", true, 2, false, 30, -1, true, false,
         "external_referrers.html",
         {{"REFERER", "External Referrer"}, {"NB_PAGES", "Nb Hits"}, {"AVG_PAGE_PER_VIS", "Avg nb pages\\nper visitor"},
          {"NB_VISITS", "Nb Visitors"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"},
          {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"}}},
        {23, "Referrer Types", 1, kCatReferrers, "REFERER_TYPE", "NULL", true, 2, false, 30, -1, true, false,
         "referrer_types.html",
         {{"REFERER_TYPE", "Referrer Type"}, {"NB_VISITS", "Nb Visitors"}, {"PERCENT_VERT", "%"},
          {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}, true},
        {24, "Referrers vs Entry Pages", 1, kCatReferrers, "ENTRY_PAGE", "NULL", true, 6, false, 30, -1, true, false,
         "entry_pages.html",
         {{"ENTRY_PAGE", "Entry Page"}, {"SEARCH_ENGINE_TYPE", "From Search\\nEngines"},
          {"EXTERNAL_REFERER_TYPE", "From External\\nReferrers"}, {"INTERNAL_REFERER_TYPE", "From Internal\\nReferrers"},
          {"NO_REFERER_TYPE", "No Referrer"}, {"TOTAL_HORIZ", "Total"}}, true},
        {26, "Search Engines and Phrases", 1, kCatSearch, "SEARCH_ENGINE", "PHRASE", true, 3, false, 30, -1, true, false,
         "engines_phrases.html",
         {{"SEARCH_ENGINE", "Search Engine"}, {"PHRASE", "Search Phrase"}, {"NB_PAGES", "Nb Pages"},
          {"F_PAID_SEARCH", "% vis. paid\\nsearch (ppc)"}, {"OWNER_PRIMARY_KEY", "Owner"}}},
        {27, "Pages by Search Engine", 1, kCatSearch, "PAGE", "NULL", true, 7, false, 30, -1, true, false,
         "pages_by_engine.html",
         {{"PAGE", "Page"}, {"F_ENGINE1", "Engine 1"}, {"F_ENGINE2", "Engine 2"}, {"F_ENGINE3", "Engine 3"},
          {"F_ENGINE4", "Engine 4"}, {"OTHERS", "Others"}, {"TOTAL", "Total"}}, true},
        {30, "External Referrers Detailed", 1, kCatReferrers, "EXTERNAL_REFERER_SHORT", "EXTERNAL_REFERER_LONG", true, 3,
         false, 30, -1, true, false, "referrers_detailed.html",
         {{"EXTERNAL_REFERER_SHORT", "External Referrer"}, {"EXTERNAL_REFERER_LONG", "Extern. Referrer URL"},
          {"NB_PAGES", "Nb Hits"}, {"OWNER_PRIMARY_KEY", "Owner"}}},
        {31, "Pages and Search Phrases", 1, kCatSearch, "PAGE", "PHRASE", true, 3, false, 30, -1, true, false,
         "pages_phrases.html",
         {{"PAGE", "Page"}, {"PHRASE", "Search Phrase"}, {"NB_PAGES", "Nb Pages"},
          {"F_PAID_SEARCH", "% vis. paid\\nsearch (ppc)"}, {"OWNER_PRIMARY_KEY", "Owner"}}},
        {39, "Display Network (Paid Clicks)", 1, kCatPaid, "REFERERS_SHORT", "NULL", true, 2, false, 30, -1, true, false,
         "display_network.html",
         {{"REFERER", "Referrer"}, {"NB_PAGES", "Nb Hits"}, {"NB_VISITS", "Nb Visitors"},
          {"AVG_PAGE_PER_VIS", "Avg nb pages\\nper visitor"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"},
          {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"}, {"F_KEYWORDS_PRICE", "Referrer\\n$/click"}}},

        // Reports of the report run.
        {2, "Visitor Kinds", 1, kCatVisitors, "VISITOR_TYPE", "NULL", false, 1, true, 10, -1, false, false,
         "visitor_kinds.html",
         {{"VISITOR_TYPE", "Visitor Type"}, {"NB_VISITS", "Nb Visitors"}, {"NB_HITS", "Nb Hits"},
          {"NB_PAGES", "Nb Pages"}, {"KB", "Kb"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}, true},
        {3, "Spiders", 1, kCatVisitors, "SPIDER_NAME", "NULL", false, 2, false, 30, -1, false, true,
         "spiders.html",
         {{"SPIDER_NAME", "Spider Name"}, {"NB_HITS", "Nb Hits"}, {"KB", "Kb"}, {"NB_VISITS", "Nb Visits"}}},
        {4, "Daily Traffic", 1, kCatTraffic, "DAY", "NULL", false, 1, true, 400, -1, true, false,
         "daily_traffic.html",
         {{"DAY", "Day"}, {"NB_VISITS", "Nb Visitors"}, {"NB_HITS", "Nb Hits"}, {"NB_PAGES", "Nb Pages"},
          {"KB", "Kb"}, {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"},
          {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
        {5, "Hourly Traffic", 1, kCatTraffic, "HOUR", "NULL", false, 1, true, 24, -1, true, false,
         "hourly_traffic.html",
         {{"HOUR", "Hour"}, {"NB_VISITS", "Nb Visitors"}, {"NB_HITS", "Nb Hits"}, {"NB_PAGES", "Nb Pages"},
          {"KB", "Kb"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
        {6, "Pages", 1, kCatPages, "PAGE", "NULL", false, 2, false, 30, -1, true, false,
         "pages.html",
         {{"PAGE", "Page"}, {"NB_PAGES", "Number of\\nTimes"}, {"NB_VISITS", "Nb Visitors"},
          {"AVG_TIME_PER_VIS", "Avg time per\\nvisitor (min)"}, {"AVG_TIME_REFERED_VIS", "Avg time per\\nreferred visitor"},
          {"F_PERCENT_EXIT_PAGE", "% who exit on\\ncurrent page"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
        {7, "Downloaded Files", 1, kCatPages, "FILE", "NULL", false, 2, false, 30, -1, true, false,
         "downloaded_files.html",
         {{"FILE", "File"}, {"NB_HITS", "Nb Hits"}, {"NB_PAGES", "Complete\\nDownloads"}, {"KB", "Kb"},
          {"NB_VISITS", "Nb Visitors"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
        {8, "Countries", 1, kCatVisitors, "COUNTRY", "NULL", false, 2, false, 30, -1, true, false,
         "countries.html",
         {{"COUNTRY", "Country"}, {"NB_VISITS", "Nb Visitors"}, {"NB_HITS", "Nb Hits"}, {"NB_PAGES", "Nb Pages"},
          {"KB", "Kb"}, {"F_AVG_TIME_SESS", "Avg Time,\\nsess (min)"},
          {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
        {10, "Browsers", 1, kCatVisitors, "BROWSER", "NULL", false, 2, false, 30, -1, true, false,
         "browsers.html",
         {{"BROWSER", "Browser"}, {"NB_HITS", "Nb Visitors"}, {"PERCENT_VERT", "%"}}},
        {11, "Resources Used by Other Sites", 1, kCatPages, "RESOURCE", "REFERER", false, 3, false, 30, -1, true, false,
         "resources_other_sites.html",
         {{"FILE", "Resource"}, {"REFERER", "Referrer"}, {"NB_HITS", "Nb Hits"}, {"KB", "Kb"},
          {"OWNER_PRIMARY_KEY", "Owner"}}, true},
        {12, "Not Found (404) from External Referrers", 1, kCatErrors, "PAGE", "REFERER", false, 3, false, 30, -1, false,
         false, "errors_404_external.html",
         {{"PAGE", "Page Not Found"}, {"REFERER", "Referrer"}, {"NB_HITS", "Nb Hits"},
          {"HIDDEN_LONG", "First Line"}, {"HIDDEN_LONG", "Last Line"}, {"OWNER_PRIMARY_KEY", "Owner"}}, true},
        {13, "Not Found (404) from Internal Referrers", 1, kCatErrors, "PAGE", "REFERER", false, 3, false, 30, -1, false,
         false, "errors_404_internal.html",
         {{"PAGE", "Page Not Found"}, {"REFERER", "Referrer"}, {"NB_HITS", "Nb Hits"},
          {"HIDDEN_LONG", "First Line"}, {"HIDDEN_LONG", "Last Line"}, {"OWNER_PRIMARY_KEY", "Owner"}}, true},
        {34, "HTTP Status", 1, kCatErrors, "HTTP_STATUS", "NULL", false, 3, false, 30, -1, false, false,
         "http_status.html",
         {{"F_PAGES_AND_ERRORS", "Requested Item"}, {"F_ERROR_CODE", "Status"}, {"NB_HITS", "Nb Hits"},
          {"F_EXPLANATION", "Explanation"}}, true},
        {36, "Visitor Sessions", 1, kCatVisitors, "SESSION", "NULL", false, 1, true, 100, 1000, false, false,
         "visitor_sessions.html",
         {{"F_DATE_TIME", "Date/Time"}, {"F_USER_ID_GEN", "Visitor"}, {"F_USER_ID_TYPE", "Id\\nType"},
          {"F_VISITOR_TYPE_CODE", "Visitor\\nType"}, {"NB_PAGES", "Nb Pages"}, {"F_NB_FILES", "Nb Files"},
          {"NB_HITS", "Nb Hits"}, {"KB", "Kb"}, {"F_YES_NO", "Returning"}, {"F_CLICKPATH", "Click Path"},
          {"HIDDEN_LONG", "Address"}}, true},
        {37, "Requested Items and Referrer Pages", 1, kCatPages, "PAGE", "REFERER", false, 1, true, 30, -1, true, false,
         "requested_items.html",
         {{"PAGE", "Requested Item"}, {"PAGE", "Referrer Page"}, {"NB_HITS", "Nb Hits"}, {"NB_VISITS", "Nb Visitors"},
          {"KB", "Kb"}, {"OWNER_PRIMARY_KEY", "Owner"}}},
        {38, "Unique Visitors", 1, kCatVisitors, "UNIQUE_VISITORS", "NULL", false, 1, true, 10, -1, true, false,
         "unique_visitors.html",
         {{"F_VISITOR_PERIOD_NAME", "Period"}, {"F_NB_UNIQUE_VIS", "Nb Unique\\nVisitors"},
          {"F_AVG_NB_VISITS", "Avg Nb Visits"}}, true},
        {40, "Internal Search Queries", 1, kCatPages, "PHRASES", "NULL", false, 2, false, 30, -1, true, false,
         "internal_search.html",
         {{"PHRASE", "Search Query"}, {"NB_PAGES", "Number of\\nTimes"}, {"NB_VISITS", "Nb Visitors"}}},
        {kCustomReportId, "Custom Report", 1, kCatCustom, "CUSTOM", "NULL", false, 1, true, 30, -1, false, false,
         "custom_report.html",
         {{"F_CUSTOM_FIELD", "Detail Field"}}},
        {43, "Traffic by Day of Week", 1, kCatTraffic, "DAY_OF_WEEK", "NULL", false, 1, true, 7, -1, true, false,
         "weekday_traffic.html",
         {{"F_DAY_OF_WEEK", "Day of Week"}, {"NB_VISITS", "Nb Visitors"}, {"NB_HITS", "Nb Hits"},
          {"NB_PAGES", "Nb Pages"}, {"KB", "Kb"}, {"F_RETURNING_VISITOR", "% returning\\nvisitors"}}},
    };
    return reports;
}

struct Category {
    int id;
    const char* name;
};

constexpr Category kCategories[] = {
    {kCatTraffic, "Traffic"},        {kCatVisitors, "Visitors"},
    {kCatPages, "Pages and Files"},  {kCatReferrers, "Referrers"},
    {kCatSearch, "Search Engines and Keywords"}, {kCatErrors, "Errors"},
    {kCatPaid, "Paid Traffic"},      {kCatCustom, "Custom Reports"},
};

GlobalReportsDefinition FromStandard(const StandardReport& r) {
    GlobalReportsDefinition d;
    d.ID = r.id;
    d.name = r.name;
    d.int_col2 = r.level;
    d.owner = r.owner;
    d.title = r.name;
    d.subtitle1_html = r.name;
    d.top_display = r.htmlRows;
    d.subTop_display = 10;
    d.defSortCol = r.sortColumn;
    d.int_col10 = r.ascending ? 1 : 0;
    d.useColNumber = false;
    d.excludeSpider = r.excludeSpider;
    d.excludeHumans = r.excludeHumans;
    d.excludeAbnormalVisits = false;
    d.text_col16 = r.keyKind;
    d.text_col17 = r.subGroup;
    d.text_col20 = r.id == kCustomReportId ? std::string(kCustomReportFieldTable) : "T_F" + std::to_string(r.id);
    d.RefererSection = r.referrer;
    d.HTMLFile = r.htmlFile;
    d.title_short_screen = r.name;
    d.extra_title_screen = "from DATE_LOG1 to DATE_LOG2"; // the caption line names the analysed period
    d.excl_spid_screen = "(spiders excluded)";
    d.incl_spid_screen = "(spiders included)";
    d.max_number_displayed = r.maxRows;
    d.flag_col29 = r.fixedColumns;
    for (const auto& c : r.columns) {
        std::string kind = c.kind;
        d.columns.emplace_back(ColumnKindToCode(kind), c.caption, kind == "PERCENT_VERT", kind == "PERCENT_HORIZ");
    }
    return d;
}

} // namespace

std::vector<GlobalReportsDefinition> StandardReportDefinitions() {
    std::map<int, GlobalReportsDefinition> byId;
    for (const auto& c : kCategories) {
        GlobalReportsDefinition d;
        d.ID = c.id;
        d.name = c.name;
        d.title = c.name;
        d.title_short_screen = c.name;
        d.text_col17 = "NULL";
        d.max_number_displayed = -1;
        byId.emplace(c.id, std::move(d));
    }
    for (const auto& r : Reports()) byId.emplace(r.id, FromStandard(r));
    std::vector<GlobalReportsDefinition> out;
    out.reserve(byId.size());
    for (auto& [id, d] : byId) out.push_back(std::move(d));
    return out;
}

const std::vector<StandardColumn>& StandardReportColumns(int reportId) {
    static const std::vector<StandardColumn> none;
    for (const auto& r : Reports())
        if (r.id == reportId) return r.columns;
    return none;
}

} // namespace quarn
