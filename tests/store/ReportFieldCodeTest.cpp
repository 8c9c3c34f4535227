#include <gtest/gtest.h>

#include "store/ReportFieldCode.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

struct CatalogueCase {
    ReportFieldCode code;
    bool unicode;
    const char* name;
    const char* typeWord;
    std::int32_t width;
};

constexpr CatalogueCase kCatalogue[] = {
    {0, false, "NB_PAGES_ACCESSED", "numeric", 0},
    {2, false, "PAGES", "varchar(255)", 255},
    {2, true, "PAGES", "varchar(255)", 255},
    {3, false, "WORD_SET", "varchar(150)", 150},
    {3, true, "WORD_SET", "varchar(450)", 450},
    {66, false, "F_PHRASE", "varchar(255)", 255},
    {66, true, "F_PHRASE", "varchar(510)", 510},
    {67, false, "F_WORDS", "varchar(50)", 50},
    {67, true, "F_WORDS", "varchar(200)", 200},
    {68, true, "F_SEARCH_ENGINE", "varchar(50)", 50},
    {10, false, "FILES", "varchar(255)", 255},
    {32, false, "F_AVG_NB_PAGES_PER_VIS", "varchar(20)", 20},
    {64, false, "F_FREQUENCY", "numeric", 0},
    {65, false, "F_PERCENT", "double", 0},
    {78, false, "F_KB", "double", 15},
    {79, false, "F_NB_HITS", "numeric", 10},
    {81, false, "F_NB_VISITS", "numeric", 10},
    {82, false, "F_HOUR", "numeric", 10},
    {90, false, "F_HIDDEN_LONG", "numeric", 4},
    {106, false, "F_DATE_TIME", "numeric", 4},
    {109, false, "F_NB_FILES", "numeric", 4},
    {112, false, "F_NB_COMPLETE_DOWNLOAD", "numeric", 4},
    {113, false, "F_CLICKPATH", "numeric", 4},
    {132, false, "F_NB_UNIQUE_VIS", "numeric", 4},
    {76, false, "F_TOTAL", "numeric", 0},
    {105, false, "F_PAGES_AND_ERRORS", "varchar(258)", 258},
    {136, false, "F_KEYWORDS_PRICE", "varchar(10)", 10},
    {200, false, "F_GOOGLE_COM", "numericShort", 2},
    {207, false, "F_GOOGLE_FR", "numericShort", 2},
    {249, false, "F_YAHOO_FR", "numericShort", 2},
    {250, false, "F_YAHOO_COM", "numericShort", 2},
    {251, false, "F_RANK_IN_ENGINE", "numericShort", 2},
    {0x2000, false, "F_ACTION", "varchar(25)", 25},
    {0x2005, false, "F_ACTION_5", "varchar(25)", 25},
    {0x2000 | 417, true, "F_ACTION_417", "varchar(25)", 25},
    {0x6005, false, "F_ACTIONCUMUL_5", "varchar(25)", 25},
    {0x6000, false, "F_ACTIONCUMUL_0", "varchar(25)", 25},
    {11, false, "NULL", "", 0},
    {87, false, "NULL", "", 0},
    {117, false, "NULL", "", 0},
    {252, false, "NULL", "", 0},
    {0x4005, false, "NULL", "", 0},
    {-1, false, "NULL", "", 0},
};

TEST(ReportFieldCode, CatalogueGivesNameTypeWordAndWidth) {
    for (const CatalogueCase& c : kCatalogue) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.unicode);
        std::string name = "before", type = "before";
        std::int32_t width = 77;
        GetFieldSqlType(c.code, name, type, width, c.unicode);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(type, c.typeWord);
        EXPECT_EQ(width, c.width);
    }
}

TEST(ReportFieldCode, UnnamedEnginePositionsKeepTheCallersName) {
    for (ReportFieldCode code : {208, 220, 248}) {
        std::string name = "MINE", type;
        std::int32_t width = 9;
        GetFieldSqlType(code, name, type, width, false);
        EXPECT_EQ(name, "MINE") << code;
        EXPECT_EQ(type, "numericShort") << code;
        EXPECT_EQ(width, 2) << code;
    }
}

TEST(ReportFieldCode, ProgramWideSwitchIsReadAtTheCall) {
    const bool saved = CurrentSite().unicodeCharset;
    std::string name, type;
    std::int32_t width = 0;
    CurrentSite().unicodeCharset = true;
    GetFieldSqlType(66, name, type, width);
    EXPECT_EQ(width, 510);
    CurrentSite().unicodeCharset = false;
    GetFieldSqlType(66, name, type, width);
    EXPECT_EQ(width, 255);
    CurrentSite().unicodeCharset = saved;
}

} // namespace
} // namespace quarn
