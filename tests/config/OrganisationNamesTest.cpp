#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/OrganisationNames.h"
#include "platform/SettingsDatabase.h"

namespace quarn {
namespace {

std::filesystem::path MakeOrg(const test::TempDir& dir,
                              const std::vector<std::pair<std::string, std::string>>& rows) {
    const auto path = dir / "org.mdb";
    SettingsDatabase db;
    db.Open(path, true);
    db.Execute("CREATE TABLE organis (number Text(20), name Text(255))");
    for (const auto& [number, name] : rows)
        db.Execute("INSERT INTO organis VALUES (?, ?)", {number, name});
    return path;
}

TEST(OrganisationNames, NamesFillFixedSlotsByNumber) {
    test::TempDir dir;
    const std::string sixty(60, 'n');
    const auto path =
        MakeOrg(dir, {{"1", "First"}, {"154000", "Last"}, {"7", sixty}, {"9", "Early"}, {"9", "Later"}});
    std::unique_ptr<OrganisationNames> names;
    ASSERT_TRUE(LoadOrganisations(path, names));
    ASSERT_NE(names, nullptr);
    const char* data = names->data();
    EXPECT_STREQ(data, "First");
    EXPECT_STREQ(data + 7699950, "Last");
    EXPECT_EQ(names->Get(154000), "Last");
    EXPECT_EQ(names->Get(7), sixty.substr(0, 49));
    EXPECT_EQ(data[6 * 50 + 49], '\0');
    EXPECT_EQ(names->Get(9), "Later") << "the later row replaces the earlier";
    EXPECT_EQ(names->Get(2), "");
}

// Numbers outside 1 to 154,000, or texts that are no number, would address memory outside
// the array: those rows are skipped and the others still load.
TEST(OrganisationNames, RowsOutsideTheTableAreSkipped) {
    test::TempDir dir;
    const auto path = MakeOrg(dir, {{"0", "Zero"},
                                    {"-3", "Negative"},
                                    {"154001", "Beyond"},
                                    {"abc", "Word"},
                                    {"99999999999", "Huge"},
                                    {"5", "Kept"}});
    std::unique_ptr<OrganisationNames> names;
    ASSERT_TRUE(LoadOrganisations(path, names));
    EXPECT_EQ(names->Get(5), "Kept");
    EXPECT_EQ(names->Get(0), "");
    EXPECT_EQ(names->Get(154001), "");
    EXPECT_EQ(names->Get(1), "");
    EXPECT_EQ(names->Get(154000), "");
}

TEST(OrganisationNames, AbsentUnreadableAndForeignFiles) {
    test::TempDir dir;
    test::ScriptedMessages msgs;
    std::unique_ptr<OrganisationNames> names = std::make_unique<OrganisationNames>();
    EXPECT_FALSE(LoadOrganisations(dir / "org.mdb", names));
    EXPECT_EQ(names, nullptr);
    EXPECT_TRUE(msgs.shown().empty()) << "an absent file is no error";

    {
        SettingsDatabase db;
        db.Open(dir / "org.mdb", true);
        db.Execute("CREATE TABLE other (x Integer)");
    }
    EXPECT_TRUE(LoadOrganisations(dir / "org.mdb", names)) << "no table: silently empty";
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(msgs.shown().empty());

    const auto junk = dir.Write("junk.mdb", std::string(2048, 'j'));
    EXPECT_FALSE(LoadOrganisations(junk, names));
    ASSERT_NE(names, nullptr) << "the array stays, empty";
    EXPECT_EQ(names->Get(1), "");
    EXPECT_EQ(msgs.shown().size(), 1u) << "the database error box";
}

} // namespace
} // namespace quarn
