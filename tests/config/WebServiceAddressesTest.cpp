#include <gtest/gtest.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/WebServiceAddresses.h"

namespace quarn {
namespace {

using conftest::ConfFolder;
using conftest::Query;

TEST(WebServiceAddresses, StoredOnlyAsHttpAddressesAndReadBack) {
    ConfFolder folder;
    test::ScriptedMessages messages;
    SettingsDatabase db;
    db.Open(folder.conf);
    // A file made before the table existed has no address.
    const WebServiceAddresses none = LoadWebServiceAddresses(db);
    EXPECT_TRUE(none.service.empty());
    EXPECT_TRUE(none.enginePrefix.empty());

    ASSERT_TRUE(SaveWebServiceAddresses(db, {"https://service.example:8443", "http://127.0.0.1:8080/www."}));
    ASSERT_TRUE(SaveWebServiceAddresses(db, {"http://service.example", "http://127.0.0.1:8080/www."}));
    EXPECT_EQ(Query(db, "SELECT name, address FROM [WebServices] ORDER BY name"),
              (conftest::Rows{{"searchEngines", "http://127.0.0.1:8080/www."},
                              {"service", "http://service.example"}}));
    const WebServiceAddresses read = LoadWebServiceAddresses(db);
    EXPECT_EQ(read.service, "http://service.example");
    EXPECT_EQ(read.enginePrefix, "http://127.0.0.1:8080/www.");

    // Refused before anything is written: the stored addresses stay.
    const std::string refused[] = {
        "file:///etc/passwd", "ftp://service.example",           "http://a b.example",
        "http://a\n.example", "http://" + std::string(250, 'a'), "service.example"};
    for (const std::string& text : refused) {
        EXPECT_FALSE(IsWebServiceAddress(text)) << text;
        EXPECT_FALSE(SaveWebServiceAddresses(db, {text, ""})) << text;
    }
    EXPECT_EQ(LoadWebServiceAddresses(db).service, "http://service.example");

    // A value put there by hand that is no such address is not used.
    db.Execute("UPDATE [WebServices] SET address = ? WHERE name = ?", {"javascript:alert(1)", "service"});
    EXPECT_TRUE(LoadWebServiceAddresses(db).service.empty());
    EXPECT_EQ(LoadWebServiceAddresses(db).enginePrefix, "http://127.0.0.1:8080/www.");
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace
} // namespace quarn
