#include "store/ReportFieldCode.h"

#include <cstdio>

#include "util/SiteContext.h"

namespace quarn {

namespace {

struct CatalogueRow {
    ReportFieldCode code;
    const char* name;
    const char* typeWord;
    std::int32_t width;
};

// Plain codes up to 136. The column names are part of the stored format: report definitions of
// every project and the reverse mapping from a name to its kind use them.
constexpr CatalogueRow kRows[] = {
    {0, "NB_PAGES_ACCESSED", "numeric", 0},
    {1, "SEARCH_ENGINE", "varchar(50)", 50},
    {2, "PAGES", "varchar(255)", 255},
    {3, "WORD_SET", "varchar(150)", 150},
    {4, "EXTERNAL_REFERERS", "varchar(255)", 255},
    {5, "EXTERNAL_REFERERS_DETAILS", "varchar(255)", 255},
    {6, "REFERER_TYPE", "varchar(50)", 50},
    {7, "F_NB_ENTRY_PAGES", "numeric", 0},
    {8, "F_ENTRY_PAGES", "varchar(255)", 255},
    {9, "F_NB_PAGES_ACCESSED_PER_TYPE_REFERER", "numeric", 0},
    {10, "FILES", "varchar(255)", 255},
    {32, "F_AVG_NB_PAGES_PER_VIS", "varchar(20)", 20},
    {64, "F_FREQUENCY", "numeric", 0},
    {65, "F_PERCENT", "double", 0},
    {66, "F_PHRASE", "varchar(255)", 255},
    {67, "F_WORDS", "varchar(50)", 50},
    {68, "F_SEARCH_ENGINE", "varchar(50)", 50},
    {69, "F_SEARCH_ENGINE_TYPE", "numeric", 0},
    {70, "F_EXTERNAL_REFERER_TYPE", "numeric", 0},
    {71, "F_INTERNAL_REFERER_TYPE", "numeric", 0},
    {72, "F_NO_REFERER_TYPE", "numeric", 0},
    {73, "F_TOTAL_HORIZ", "numeric", 0},
    {74, "F_OWNER_PRIMARY_KEY", "numeric", 0},
    {75, "F_OTHERS", "numeric", 0},
    {76, "F_TOTAL", "numeric", 0},
    {77, "F_SPIDER_NAME", "varchar(50)", 50},
    {78, "F_KB", "double", 15},
    {79, "F_NB_HITS", "numeric", 10},
    {80, "F_VISITOR_TYPE", "varchar(30)", 30},
    {81, "F_NB_VISITS", "numeric", 10},
    {82, "F_HOUR", "numeric", 10},
    {83, "F_AVG_TIME_PER_VIS", "varchar(10)", 10},
    {84, "F_AVG_TIME_REFERED_VIS", "varchar(10)", 10},
    {85, "F_COUNTRY", "varchar(40)", 40},
    {86, "F_BROWSER", "varchar(50)", 50},
    {88, "F_TARGET", "varchar(255)", 255},
    {89, "F_DAY", "varchar(12)", 12},
    {90, "F_HIDDEN_LONG", "numeric", 4},
    {91, "F_ENGINE1", "numeric", 0},
    {92, "F_ENGINE2", "numeric", 0},
    {93, "F_ENGINE3", "numeric", 0},
    {94, "F_ENGINE4", "numeric", 0},
    {99, "F_ERROR_CODE", "varchar(4)", 4},
    {100, "F_RETURNING_VISITOR", "varchar(11)", 11},
    {101, "F_FULL_TIME", "varchar(20)", 20},
    {102, "F_USER_ID_GEN", "varchar(35)", 35},
    {103, "F_IP", "varchar(50)", 50},
    {104, "F_EXPLANATION", "varchar(255)", 255},
    {105, "F_PAGES_AND_ERRORS", "varchar(258)", 258},
    {106, "F_DATE_TIME", "numeric", 4},
    {107, "F_DNS", "varchar(35)", 35},
    {108, "F_USER_ID_TYPE", "varchar(2)", 2},
    {109, "F_NB_FILES", "numeric", 4},
    {110, "F_YES_NO", "varchar(5)", 5},
    {111, "F_VISITOR_TYPE_CODE", "varchar(2)", 2},
    {112, "F_NB_COMPLETE_DOWNLOAD", "numeric", 4},
    {113, "F_CLICKPATH", "numeric", 4},
    {114, "F_PAID_SEARCH", "varchar(11)", 11},
    {115, "F_DAY_OF_WEEK", "varchar(30)", 30},
    {116, "F_AVG_TIME_SESS", "varchar(10)", 10},
    {130, "F_PERCENT_EXIT_PAGE", "varchar(15)", 15},
    {131, "F_VISITOR_PERIOD_NAME", "varchar(50)", 50},
    {132, "F_NB_UNIQUE_VIS", "numeric", 4},
    {133, "F_AVG_NB_VISITS", "varchar(15)", 15},
    {134, "F_CUSTOM_FIELD", "varchar(50)", 50},
    {135, "F_PERCENT_ACCEPT_COOKIES", "varchar(11)", 11},
    {136, "F_KEYWORDS_PRICE", "varchar(10)", 10},
};

// Search-engine position columns with a name of their own; 208 to 248 have none.
const char* EnginePositionName(ReportFieldCode code) {
    switch (code) {
    case 200:
        return "F_GOOGLE_COM";
    case 201:
        return "F_GOOGLE_CA";
    case 202:
        return "F_GOOGLE_UK";
    case 203:
        return "F_GOOGLE_DE";
    case 204:
        return "F_GOOGLE_ES";
    case 205:
        return "F_GOOGLE_IT";
    case 206:
        return "F_GOOGLE_CA_FR";
    case 207:
        return "F_GOOGLE_FR";
    case 249:
        return "F_YAHOO_FR";
    case 250:
        return "F_YAHOO_COM";
    default:
        return nullptr;
    }
}

std::string Suffixed(const char* base, long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "_%ld", n);
    return std::string(base) + buf;
}

} // namespace

void GetFieldSqlType(ReportFieldCode code, std::string& name, std::string& typeWord, std::int32_t& width,
                     bool unicode) {
    width = 0;
    if (code == kGoalFieldBit) {
        name = "F_ACTION";
        typeWord = "varchar(25)";
        width = 25;
        return;
    }
    if (code >= 0 && code <= 136) {
        for (const CatalogueRow& r : kRows) {
            if (r.code != code) continue;
            name = r.name;
            typeWord = r.typeWord;
            width = r.width;
            if (unicode) {
                if (code == 3) {
                    typeWord = "varchar(450)";
                    width = 450;
                } else if (code == 66) {
                    typeWord = "varchar(510)";
                    width = 510;
                } else if (code == 67) {
                    typeWord = "varchar(200)";
                    width = 200;
                }
            }
            return;
        }
    }
    if (code != kNoReportField && (code & kGoalFieldBit) != 0) {
        if ((code & kCumulativeGoalBits) == kCumulativeGoalBits)
            name = Suffixed("F_ACTIONCUMUL", static_cast<long>(code) - kCumulativeGoalBits);
        else
            name = Suffixed("F_ACTION", static_cast<long>(code) - kGoalFieldBit);
        typeWord = "varchar(25)";
        width = 25;
        return;
    }
    if (code >= 200 && code <= 251) {
        if (code == 251)
            name = "F_RANK_IN_ENGINE";
        else if (const char* n = EnginePositionName(code))
            name = n;
        typeWord = "numericShort";
        width = 2;
        return;
    }
    name = "NULL";
    typeWord.clear();
}

void GetFieldSqlType(ReportFieldCode code, std::string& name, std::string& typeWord, std::int32_t& width) {
    GetFieldSqlType(code, name, typeWord, width, CurrentSite().unicodeCharset);
}

} // namespace quarn
