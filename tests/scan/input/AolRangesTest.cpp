#include <gtest/gtest.h>

#include "scan/input/AolRanges.h"

namespace quarn {
namespace {

TEST(AolRanges, AddressesInsideTheListedRangesAreFound) {
    AolRanges aol;
    aol.Build(
        {"152.163.240.0 152.163.247.255", "64.12.*", "8.8.*", ".1.2.3", "152.163.100.0 152.163.103.255"});
    struct Case {
        const char* address;
        bool found;
    } cases[] = {
        {"152.163.240.1", true},
        {"152.163.247.200", true},
        {"152.163.248.1", false},
        {"152.163.100.1", true}, // a second block within the same two first parts counts too
        {"152.163.104.1", false},
        {"152.164.240.1", false},
        {"64.12.0.1", true},
        {"64.12.255.255", true},
        {"64.13.0.1", false},
        {"8.8.4.4", true},
        {"80.8.4.4", false},
        {"1.2.3.4", false},
        {"1", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aol.Contains(c.address), c.found) << c.address;
}

TEST(AolRanges, AnEmptyListFindsNothing) {
    AolRanges aol;
    aol.Build({});
    EXPECT_FALSE(aol.Contains("152.163.240.1"));
    aol.Build({"10.0.*"});
    aol.Build({});
    EXPECT_FALSE(aol.Contains("10.0.0.1")) << "a rebuild forgets the old ranges";
}

} // namespace
} // namespace quarn
