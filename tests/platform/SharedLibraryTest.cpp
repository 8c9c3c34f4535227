// Libraries loaded on first use: a missing library or entry is told, never called.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/SharedLibrary.h"

namespace quarn::test {
namespace {

TEST(SharedLibrary, AMissingLibraryOrEntryIsToldAndGivesNoEntry) {
    SharedLibrary missing("libquarn-no-such-library.so.9");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_NE(missing.Error().find("libquarn-no-such-library.so.9"), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.Entry<void()>("anything"), nullptr);

    SharedLibrary c("libc.so.6");
    ASSERT_TRUE(c.Loaded()) << c.Error();
    EXPECT_TRUE(c.Error().empty());
    auto* length = c.Entry<std::size_t(const char*)>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("quarn"), 5u);
    EXPECT_EQ(c.Entry<void()>("quarn_no_such_entry"), nullptr);
    EXPECT_NE(c.Error().find("quarn_no_such_entry"), std::string::npos) << c.Error();
}

} // namespace
} // namespace quarn::test
