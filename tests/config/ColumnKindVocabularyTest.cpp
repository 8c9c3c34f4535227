#include "config/ColumnKindVocabulary.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ColumnKindVocabularyTest, KindNamesReadAsCodes) {
    struct Case {
        const char* kind;
        int code;
    } cases[] = {
        {"SEARCH_ENGINE", 1},
        {"NB_PAGES", 0},
        {"HITS", 79},
        {"NB_HITS", 79},
        {"PERCENT_VERT", -1},
        {"PERCENT_HORIZ", -1},
        {"PAGE", 2},
        {"WORDSET", 3},
        {"REFERER", 4},
        {"EXTERNAL_REFERER_SHORT", 4},
        {"EXTERNAL_REFERER_LONG", 5},
        {"HOUR", 82},
        {"DAY", 89},
        {"F_YAHOO_FR", 249},
        {"F_RANK_IN_ENGINE", 251},
        {"ACTION_12", 0x200C},
        {"ACTIONCUMUL_12", 0x600C},
        {"ACTION_", 0},
        {"ACTIONCUMUL_", 0},
        {"ACTION_0", 0x2000},
        {"UNKNOWN", 0},
        {"", 0},
        {"page", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnKindToCode(c.kind), c.code) << c.kind;
}

TEST(ColumnKindVocabularyTest, CatalogueNamesBecomeKindNames) {
    struct Case {
        const char* name;
        const char* kind;
    } cases[] = {
        {"F_ENGINE", "SEARCH_ENGINE"},
        {"NB_PAGES_ACCESSED", "NB_PAGES"},
        {"PAGES", "PAGE"},
        {"FILES", "FILE"},
        {"WORD_SET", "WORD_SET"},
        {"F_WORDS", "WORD"},
        {"EXTERNAL_REFERERS", "REFERER"},
        {"F_HOUR", "HOUR"},
        {"F_OWNER_PRIMARY_KEY", "OWNER_PRIMARY_KEY"},
        {"EXTERNAL_REFERERS_DETAILS", "EXTERNAL_REFERER_LONG"},
        {"F_IP", "F_IP"},
        {"F_RANK_IN_ENGINE", "F_RANK_IN_ENGINE"},
        {"F_FREQUENCY", ""},
        {"F_PERCENT", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        FieldNameToColumnKind(c.name, out);
        EXPECT_EQ(out, c.kind) << c.name;
    }
    std::string kept = "before";
    FieldNameToColumnKind("NOT_LISTED", kept);
    EXPECT_EQ(kept, "before");
}

} // namespace
} // namespace quarn
