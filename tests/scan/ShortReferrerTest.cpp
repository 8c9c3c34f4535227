#include <gtest/gtest.h>

#include <string>

#include "scan/SessionContext.h"
#include "store/TextDictionary.h"

namespace quarn {
namespace {

TEST(ShortReferrer, HostFormsAndTheirNumbers) {
    struct Case {
        const char* referrer;
        const char* host; // nullptr: no short form
    } cases[] = {
        {"http://www.engine.example/search?q=a", "www.engine.example"},
        {"http://engine.example?q=a/b", "www.engine.example"},
        {"https://engine.example/x", "https://www.engine.example"},
        {"https://www.engine.example", "https://www.engine.example"},
        {"engine.example/page", "www.engine.example"},
        {"http://", "www."},
        {"-", nullptr},
        {"", nullptr},
    };
    TextDictionary table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referrer);
        std::string text = c.referrer;
        EXPECT_EQ(NormalizeUrl(text), c.host != nullptr);
        EXPECT_EQ(text, c.host ? c.host : c.referrer);
        std::string host = "old";
        EXPECT_EQ(ShortReferrerHost(c.referrer, "site.example", false, host), c.host != nullptr);
        const std::int32_t id = ShortIdOfExternalReferrer(c.referrer, table);
        EXPECT_EQ(GetShortReferrerId(c.referrer, &table, "site.example", false), id);
        if (c.host == nullptr) {
            EXPECT_EQ(id, -1);
            continue;
        }
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(table.Find(c.host), id);
    }
    // Equal hosts share one number, given in the order the hosts were first met.
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.Find("www.engine.example"), 0);
    // The site's own pages have no short form.
    EXPECT_EQ(GetShortReferrerId("http://www.site.example/a", &table, "site.example", false), -1);
    EXPECT_EQ(GetShortReferrerId("http://www.engine.example/a", nullptr, "site.example", false), -1);
}

} // namespace
} // namespace quarn
