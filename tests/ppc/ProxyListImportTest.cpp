#include "ppc/ProxyListImport.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace quarn {
namespace {

using Outcome = ProxyImportResult::Outcome;

TEST(ProxyListImport, LinesAndRanges) {
    struct Case {
        const char* existing;
        const char* import;
        Outcome outcome;
        const char* list; // the list file afterwards
        const char* message;
    } cases[] = {
        {"", "10.0.0.1 10.0.0.3\n", Outcome::Written, "10.0.0.1\n10.0.0.2\n10.0.0.3\n", kProxyImportDoneText},
        {"", "10.0.0.5:8080\r\n", Outcome::Written, "10.0.0.5\n", kProxyImportDoneText},
        {"", "2001:db8::1 ignored\n", Outcome::Written, "2001:db8::1\n", kProxyImportDoneText},
        // Star lines, with ":" too, survive the rewrite as written.
        {"1.2.3*\n9.9:9*\n5.5.5.5\n", "5.5.5.5\n4.4.4.*\n", Outcome::Written,
         "1.2.3*\n4.4.4.*\n5.5.5.5\n9.9:9*\n", kProxyImportDoneText},
        // A reversed range adds nothing: no write, no message.
        {"7.7.7.7\n", "10.0.0.9 10.0.0.1\n", Outcome::NothingAdded, "7.7.7.7\n", ""},
        {"7.7.7.7\n", "10.0.0.0 10.1.0.0\n", Outcome::Refused, "7.7.7.7\n",
         "10.0.0.0 10.1.0.0 holds more than 65536 addresses: it is not imported"},
        // One invalid line refuses the whole file, earlier lines included.
        {"7.7.7.7\n", "10.0.0.1\nnot-an-address\n10.0.0.2\n", Outcome::Refused, "7.7.7.7\n",
         "not-an-address is not a valid IP address"},
        {"7.7.7.7\n", "10.0.0.1 10.0.0.x\n", Outcome::Refused, "7.7.7.7\n",
         "10.0.0.1 10.0.0.x is not a valid IP address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.import);
        test::TempDir dir;
        const auto list = dir.Write("proxies.lst", c.existing);
        const ProxyImportResult r = ImportProxyAddresses(list, c.import);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(test::ReadFileBytes(list), c.list);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(ProxyListImport, LargestRangeAndMissingList) {
    test::TempDir dir;
    const auto list = dir.path() / "proxies.lst";
    const ProxyImportResult r = ImportProxyAddresses(list, "10.0.0.0 10.0.255.255\n");
    EXPECT_EQ(r.outcome, Outcome::Written);
    EXPECT_EQ(r.added, kMaxProxyRange);
    const std::string bytes = test::ReadFileBytes(list);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>(kMaxProxyRange));
    EXPECT_NE(bytes.find("\n10.0.255.255\n"), std::string::npos);
    EXPECT_EQ(bytes.rfind("10.0.99.99\n"), bytes.size() - 11); // sorted as texts
}

} // namespace
} // namespace quarn
