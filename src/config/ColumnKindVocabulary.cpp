#include "config/ColumnKindVocabulary.h"

#include <utility>

#include "platform/AsciiText.h"

namespace quarn {

namespace {

struct KindCode {
    std::string_view kind;
    int code;
};

// Compared in this order; the first equal name decides.
constexpr KindCode kFirstBlock[] = {
    {"SEARCH_ENGINE", 1},
    {"NB_PAGES", 0},
    {"HITS", 79},
    {"NB_HITS", 79},
    {"PERCENT_VERT", -1},
    {"PERCENT_HORIZ", -1},
    {"PAGE", 2},
    {"F_VISITOR_PERIOD_NAME", 131},
    {"F_NB_UNIQUE_VIS", 132},
    {"F_NB_FILES", 109},
    {"F_PERCENT_EXIT_PAGE", 130},
    {"F_NB_COMPLETE_DOWNLOAD", 112},
    {"F_DNS", 107},
    {"F_USER_ID_TYPE", 108},
    {"F_DATE_TIME", 106},
    {"FILE", 10},
    {"F_VISITOR_TYPE_CODE", 111},
    {"WORD_SET", 3},
    {"WORDSET", 3},
    {"AVG_PAGE_PER_VIS", 32},
    {"PHRASE", 66},
    {"F_USER_ID_GEN", 102},
    {"F_IP", 103},
    {"F_CLICKPATH", 113},
    {"F_GOOGLE_COM", 200},
    {"WORD", 67},
    {"F_PAID_SEARCH", 114},
    {"F_YES_NO", 110},
    {"REFERER", 4},
    {"F_PAGES_AND_ERRORS", 105},
    {"F_RETURNING_VISITOR", 100},
    {"F_PERCENT_ACCEPT_COOKIES", 135},
    {"F_KEYWORDS_PRICE", 136},
};

constexpr KindCode kSecondBlock[] = {
    {"REFERER_TYPE", 6},
    {"NB_ENTRY_PAGE", 7},
    {"ENTRY_PAGE", 8},
    {"F_ERROR_CODE", 99},
    {"F_FULL_TIME", 101},
    {"SEARCH_ENGINE_TYPE", 69},
    {"EXTERNAL_REFERER_TYPE", 70},
    {"INTERNAL_REFERER_TYPE", 71},
    {"NO_REFERER_TYPE", 72},
    {"TOTAL_HORIZ", 73},
    {"EXTERNAL_REFERER_SHORT", 4},
    {"EXTERNAL_REFERER_LONG", 5},
    {"OWNER_PRIMARY_KEY", 74},
    {"OTHERS", 75},
    {"SPIDER_NAME", 77},
    {"KB", 78},
    {"F_AVG_NB_VISITS", 133},
    {"F_CUSTOM_FIELD", 134},
    {"F_EXPLANATION", 104},
    {"AVG_TIME_PER_VIS", 83},
    {"AVG_TIME_REFERED_VIS", 84},
    {"VISITOR_TYPE", 80},
    {"NB_VISITS", 81},
    {"HOUR", 82},
    {"F_AVG_TIME_SESS", 116},
    {"COUNTRY", 85},
    {"BROWSER", 86},
    {"TARGET", 88},
    {"DAY", 89},
    {"F_DAY_OF_WEEK", 115},
    {"HIDDEN_LONG", 90},
    {"TOTAL", 76},
    {"F_ENGINE1", 91},
    {"F_ENGINE2", 92},
    {"F_ENGINE3", 93},
    {"F_ENGINE4", 94},
    {"F_RANK_IN_ENGINE", 251},
    {"F_GOOGLE_CA", 201},
    {"F_GOOGLE_CA_FR", 206},
    {"F_GOOGLE_FR", 207},
    {"F_GOOGLE_UK", 202},
    {"F_GOOGLE_DE", 203},
    {"F_GOOGLE_IT", 205},
    {"F_GOOGLE_ES", 204},
    {"F_YAHOO_COM", 250},
    {"F_YAHOO_FR", 249},
};

struct NameKind {
    std::string_view name;
    std::string_view kind;
};

// Catalogue names whose kind name differs from the name.
constexpr NameKind kRenamed[] = {
    {"F_ENGINE", "SEARCH_ENGINE"},
    {"SEARCH_ENGINE", "SEARCH_ENGINE"},
    {"F_NB_PAGES_ACCESSED", "NB_PAGES"},
    {"NB_PAGES_ACCESSED", "NB_PAGES"},
    {"F_NB_HITS", "NB_HITS"},
    {"F_PAGES", "PAGE"},
    {"PAGES", "PAGE"},
    {"F_FILES", "FILE"},
    {"FILES", "FILE"},
    {"F_WORDSET", "WORD_SET"},
    {"WORD_SET", "WORD_SET"},
    {"F_AVG_NB_PAGES_PER_VIS", "AVG_PAGE_PER_VIS"},
    {"F_PHRASE", "PHRASE"},
    {"PHRASE", "PHRASE"},
    {"F_WORDS", "WORD"},
    {"WORDS", "WORD"},
    {"F_EXTERNAL_REFERERS", "REFERER"},
    {"EXTERNAL_REFERERS", "REFERER"},
    {"F_REFERER", "REFERER"},
    {"F_REFERER_TYPE", "REFERER_TYPE"},
    {"REFERER_TYPE", "REFERER_TYPE"},
    {"F_NB_ENTRY_PAGES", "NB_ENTRY_PAGE"},
    {"F_ENTRY_PAGES", "ENTRY_PAGE"},
};

// Catalogue names stored without their "F_" prefix.
constexpr std::string_view kPrefixDropped[] = {
    "F_SEARCH_ENGINE_TYPE",
    "F_EXTERNAL_REFERER_TYPE",
    "F_INTERNAL_REFERER_TYPE",
    "F_NO_REFERER_TYPE",
    "F_SPIDER_NAME",
    "F_TOTAL_HORIZ",
    "F_OTHERS",
    "F_KB",
    "F_AVG_TIME_PER_VIS",
    "F_AVG_TIME_REFERED_VIS",
    "F_VISITOR_TYPE",
    "F_NB_VISITS",
    "F_HOUR",
    "F_COUNTRY",
    "F_HIDDEN_LONG",
    "F_BROWSER",
    "F_TARGET",
    "F_DAY",
    "F_TOTAL",
    "F_OWNER_PRIMARY_KEY",
};

constexpr NameKind kDetails[] = {
    {"F_EXTERNAL_REFERERS_DETAILS", "EXTERNAL_REFERER_LONG"},
    {"EXTERNAL_REFERERS_DETAILS", "EXTERNAL_REFERER_LONG"},
};

// Catalogue names stored as they are.
constexpr std::string_view kKeptNames[] = {
    "F_NB_FILES",
    "F_PERCENT_EXIT_PAGE",
    "F_CLICKPATH",
    "F_NB_COMPLETE_DOWNLOAD",
    "F_USER_ID_TYPE",
    "F_DNS",
    "F_YES_NO",
    "F_VISITOR_PERIOD_NAME",
    "F_NB_UNIQUE_VIS",
    "F_PAGES_AND_ERRORS",
    "F_DATE_TIME",
    "F_AVG_NB_VISITS",
    "F_CUSTOM_FIELD",
    "F_EXPLANATION",
    "F_VISITOR_TYPE_CODE",
    "F_AVG_TIME_SESS",
    "F_ERROR_CODE",
    "F_DAY_OF_WEEK",
    "F_IP",
    "F_ENGINE1",
    "F_ENGINE2",
    "F_ENGINE3",
    "F_ENGINE4",
    "F_RETURNING_VISITOR",
    "F_PERCENT_ACCEPT_COOKIES",
    "F_KEYWORDS_PRICE",
    "F_PAID_SEARCH",
    "F_FULL_TIME",
    "F_USER_ID_GEN",
    "F_GOOGLE_COM",
    "F_GOOGLE_CA",
    "F_GOOGLE_CA_FR",
    "F_GOOGLE_FR",
    "F_GOOGLE_UK",
    "F_GOOGLE_DE",
    "F_GOOGLE_ES",
    "F_GOOGLE_IT",
    "F_YAHOO_COM",
    "F_YAHOO_FR",
    "F_RANK_IN_ENGINE",
};

} // namespace

void FieldNameToColumnKind(std::string_view catalogueName, std::string& out) {
    for (const auto& r : kRenamed)
        if (r.name == catalogueName) {
            out = r.kind;
            return;
        }
    for (auto n : kPrefixDropped)
        if (n == catalogueName) {
            out = n.substr(2);
            return;
        }
    for (const auto& r : kDetails)
        if (r.name == catalogueName) {
            out = r.kind;
            return;
        }
    for (auto n : kKeptNames)
        if (n == catalogueName) {
            out = n;
            return;
        }
}

int ColumnKindToCode(std::string_view kindName) {
    for (const auto& k : kFirstBlock)
        if (k.kind == kindName) return k.code;
    constexpr std::string_view kAction = "ACTION_";
    constexpr std::string_view kCumul = "ACTIONCUMUL_";
    if (kindName.size() >= 8 && kindName.starts_with(kAction))
        return 0x2000 | CAtoi(kindName.substr(kAction.size()));
    if (kindName.size() >= 13 && kindName.starts_with(kCumul))
        return 0x6000 | CAtoi(kindName.substr(kCumul.size()));
    for (const auto& k : kSecondBlock)
        if (k.kind == kindName) return k.code;
    return 0;
}

} // namespace quarn
