#include <gtest/gtest.h>

#include "app/CustomReportRun.h"
#include "store/FieldReportsDefinition.h"
#include "store/ReportFieldCode.h"

namespace quarn {
namespace {

TEST(CustomReportColumns, NamesComeFromTheHeaderFieldsAndAreStoredCut) {
    const std::pair<const char*, const char*> cases[] = {
        {"STRING (Name)", "Name"},
        {"NUMBER", "NUMBER"},
        {"STRING (open", "open"},
        {"YES/NO (a) (b)", "a"},
        {"STRING ()", ""},
        {"USER_ID", "USER_ID"},
        {"TIME (Last visit) extra", "Last visit"},
    };
    for (const auto& [field, name] : cases)
        EXPECT_EQ(CustomColumnName(field), name) << field;
    const auto columns = CustomColumnDefinitions({"Orders placed in the last year", "Name"});
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].caption, "Orders placed in the las");
    EXPECT_EQ(columns[1].caption, "Name");
    for (const auto& c : columns) {
        EXPECT_EQ(c.fieldCode, fieldcode::kCustomField);
        EXPECT_FALSE(c.percentVert || c.percentHoriz);
    }
}

} // namespace
} // namespace quarn
