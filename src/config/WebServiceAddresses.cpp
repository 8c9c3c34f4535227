#include "config/WebServiceAddresses.h"

#include "config/SettingsSave.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {

constexpr const char* kServiceName = "service";
constexpr const char* kEnginesName = "searchEngines";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool IsWebServiceAddress(std::string_view text) {
    if (text.empty()) return true;
    if (text.size() > kWebServiceAddressMax) return false;
    if (!StartsWith(text, "http://") && !StartsWith(text, "https://")) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) return false;
    return true;
}

WebServiceAddresses LoadWebServiceAddresses(SettingsDatabase& db) {
    WebServiceAddresses out;
    try {
        if (!db.TableExists("WebServices")) return out;
        for (DbRecordset rs(db, "SELECT name, address FROM [WebServices]"); !rs.IsEOF(); rs.MoveNext()) {
            const std::string name = rs.Ansi(0);
            const std::string address = rs.IsNull(1) ? std::string() : rs.Ansi(1);
            if (!IsWebServiceAddress(address)) continue;
            if (name == kServiceName) out.service = address;
            if (name == kEnginesName) out.enginePrefix = address;
        }
    } catch (const DbException&) {
        // Unreadable rows mean no address: the look-ups then send nothing to the service.
        return {};
    }
    return out;
}

bool SaveWebServiceAddresses(SettingsDatabase& db, const WebServiceAddresses& addresses) {
    if (!db.CanUpdate() || !IsWebServiceAddress(addresses.service) ||
        !IsWebServiceAddress(addresses.enginePrefix))
        return false;
    return RunStatements(
        db,
        {{"CREATE TABLE IF NOT EXISTS [WebServices] (name Text(50), address Text(255))", {}},
         {"DELETE FROM [WebServices]", {}},
         {"INSERT INTO [WebServices] (name, address) VALUES (?, ?)", {kServiceName, addresses.service}},
         {"INSERT INTO [WebServices] (name, address) VALUES (?, ?)", {kEnginesName, addresses.enginePrefix}}},
        FailureBoxes::DescriptionAndStatement);
}

} // namespace quarn
