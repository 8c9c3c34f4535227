#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <map>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "clickpath/RowDnsCommand.h"
#include "platform/Bytes.h"
#include "store/DBResultSet.h"

namespace quarn::test {
namespace {

using namespace std::chrono_literals;

// Runs the command to its end and gives the list's changes.
std::vector<DnsCellChange> RunToEnd(RowDnsCommand& command, int report, std::vector<DnsListRow> rows,
                                    DnsStoreTarget store = {}) {
    std::promise<void> done;
    auto finished = done.get_future();
    if (command.FetchRowsDns(report, std::move(rows), std::move(store), [&done] { done.set_value(); }) != 1)
        return {};
    EXPECT_EQ(finished.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(command.Busy());
    auto changes = command.TakeChanges();
    EXPECT_FALSE(command.Busy());
    return changes;
}

DnsListRow HostRow(const std::string& address, std::uint32_t key) { return DnsListRow{{address, "1"}, key}; }

// A report-36 row: cell 1 the name, cell 2 the address text, cell 10 the address number.
DnsListRow SessionRow(const std::string& name, const std::string& address, const std::string& number,
                      std::uint32_t key) {
    DnsListRow row{std::vector<std::string>(11), key};
    row.cells[1] = name;
    row.cells[2] = address;
    row.cells[10] = number;
    return row;
}

class RowDns : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir / "report.db";
        ASSERT_EQ(db.createDatabase(path), 0);
        ASSERT_EQ(db.openDatabase(path), 0);
        // r_3: the name at byte 4 (50 bytes); r_36: a number, then the name at byte 8 (35 bytes).
        ASSERT_EQ(db.createTable(path, "r_3", {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 50, "HOST")}), 0);
        ASSERT_EQ(db.createTable(path, "r_36",
                                 {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "V"),
                                  FieldDescriptor(FT_TEXT, 35, "NAME")}),
                  0);
        Insert("r_3", 54, 4, {"10.0.0.1", "10.0.0.2", "10.0.0.3"});
        Insert("r_36", 47, 8, {"Unresolved", "known.example", " ", "Unresolved"});
        db.closeDatabase(path);
    }
    void Insert(const std::string& table, int size, int offset, const std::vector<std::string>& names) {
        std::vector<unsigned char> block(names.size() * static_cast<std::size_t>(size), 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            unsigned char* r = block.data() + i * static_cast<std::size_t>(size);
            le::PutU32(r, static_cast<std::uint32_t>(i + 1));
            std::memcpy(r + offset, names[i].data(), names[i].size());
        }
        ASSERT_EQ(db.insertRecordBlock(path, table, block.data(), names.size(), size), 0);
    }
    // The stored names by PRIMARY_KEY.
    std::map<std::uint32_t, std::string> Names(const std::string& table, int offset) {
        DBInterface reader;
        EXPECT_EQ(reader.openDatabase(path), 0);
        FieldList fields;
        EXPECT_EQ(reader.getFieldsFromTable(path, table, fields), 0);
        DBResultSet rs(fields);
        std::map<std::uint32_t, std::string> names;
        EXPECT_EQ(reader.select(path, table, rs.getRecordSize(), rs), 0);
        for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext()) {
            const unsigned char* r = rs.getCurrentRecord();
            names[le::GetU32(r)] = reinterpret_cast<const char*>(r + offset);
        }
        return names;
    }

    ScriptedMessages messages;
    TempDir dir;
    std::filesystem::path path;
    DBInterface db;
};

TEST_F(RowDns, DottedAddressText) {
    struct Case {
        const char* text;
        bool dotted;
    } cases[] = {
        {"10.0.0.1", true},          {"255.255.255.255", true}, {".1.2.3", true},    {"10..0.1", false},
        {"10.0.1", false},           {"10.0.0.1.5", false},     {"10.0.0.a", false}, {"", false},
        {"host.example.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsDottedIpv4Text(c.text), c.dotted);
    }
}

TEST_F(RowDns, AtMostFiftyLookUpsAtOnce) {
    std::atomic<int> inFlight{0}, most{0}, calls{0};
    NameResolver resolver = [&](const std::string& address) {
        const int now = ++inFlight;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++calls;
        std::this_thread::sleep_for(5ms); // lets look-ups overlap
        --inFlight;
        return "host-" + address;
    };
    DnsSlotPool pool;
    pool.Fill();
    RowDnsCommand command(pool, 10s, resolver);
    std::vector<DnsListRow> rows;
    for (std::uint32_t i = 0; i < 120; ++i)
        rows.push_back(HostRow("10.0." + std::to_string(i / 100) + "." + std::to_string(i % 100), i + 1));
    const auto changes = RunToEnd(command, kHostsReport, rows);
    ASSERT_EQ(changes.size(), 120u);
    EXPECT_EQ(calls.load(), 120);
    EXPECT_LE(most.load(), 50);
    EXPECT_GT(most.load(), 1);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].primaryKey, i + 1);
        EXPECT_EQ(changes[i].cell, 0);
        EXPECT_EQ(changes[i].text, "host-" + rows[i].cells[0]);
    }
    EXPECT_EQ(pool.FreeCount(), kDnsSlotCount);
}

TEST_F(RowDns, NamesCutAndStored) {
    const std::string longName = "ab\x01" + std::string(57, 'h'); // 60 characters, one a control
    NameResolver resolver = [&](const std::string& address) -> std::string {
        if (address == "10.0.0.1" || address == "10.0.0.4") return longName;
        return ""; // no name: "Unresolved"
    };
    DnsSlotPool pool;
    pool.Fill();
    RowDnsCommand command(pool, 10s, resolver);
    const std::string cut49 = "ab?" + std::string(46, 'h'), cut34 = "ab?" + std::string(31, 'h');

    // Report 3: the address cell gets the name; a failed look-up keeps the address.
    auto changes =
        RunToEnd(command, kHostsReport,
                 {HostRow("10.0.0.1", 1), HostRow("not-an-address", 2), HostRow("10.0.0.3", 3)}, {path, 55});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].text, cut49);
    EXPECT_TRUE(messages.Saw("Cannot resolve not-an-address since it is not an IP number"));
    EXPECT_EQ(Names("r_3", 4),
              (std::map<std::uint32_t, std::string>{{1, cut49}, {2, "10.0.0.2"}, {3, "10.0.0.3"}}));

    // Report 36: rows with a name are skipped, "Unresolved" and blank ones tried (again); the
    // address text comes from the number; a failure is stored too.
    changes = RunToEnd(command, kSessionsDnsReport,
                       {SessionRow("Unresolved", "1.1.1.1", "167772164", 1), // 10.0.0.4
                        SessionRow("known.example", "10.0.0.1", "167772161", 2),
                        SessionRow(" ", "10.0.0.9", "167772169", 3)},
                       {path, 48});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].primaryKey, 1u);
    EXPECT_EQ(changes[0].cell, 1);
    EXPECT_EQ(changes[0].text, cut34);
    EXPECT_EQ(changes[1].text, kUnresolvedHost);
    ASSERT_EQ(command.PreparedCells().size(), 1u);
    EXPECT_EQ(command.PreparedCells()[0].text, "10.0.0.4");
    EXPECT_EQ(Names("r_36", 8), (std::map<std::uint32_t, std::string>{
                                    {1, cut34}, {2, "known.example"}, {3, "Unresolved"}, {4, "Unresolved"}}));
    EXPECT_EQ(RowDnsCommand::StoredName("a\tb\x7f", kSessionsDnsReport), "a?b?");

    // Without a store the names reach the list only.
    changes = RunToEnd(command, kHostsReport, {HostRow("10.0.0.4", 7)});
    ASSERT_EQ(changes.size(), 1u);
}

TEST_F(RowDns, BusyRefusedAndNoSelectionIdle) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    NameResolver resolver = [&](const std::string&) {
        std::unique_lock lock(m);
        cv.wait_for(lock, 30s, [&] { return release; });
        return std::string("name");
    };
    DnsSlotPool pool;
    pool.Fill();
    RowDnsCommand command(pool, 60s, resolver);

    EXPECT_EQ(command.FetchRowsDns(kHostsReport, {}, {}), 0);
    EXPECT_FALSE(command.Busy());
    EXPECT_EQ(command.FetchRowsDns(kHostsReport, {HostRow("bad", 1)}, {}), 0);
    EXPECT_FALSE(command.Busy());
    EXPECT_TRUE(messages.shown().size() == 1u && !messages.Saw(kDnsBusyMessage));

    std::promise<void> done;
    auto finished = done.get_future();
    ASSERT_EQ(command.FetchRowsDns(kHostsReport, {HostRow("10.0.0.1", 1)}, {}, [&] { done.set_value(); }), 1);
    EXPECT_EQ(command.FetchRowsDns(kHostsReport, {HostRow("10.0.0.2", 2)}, {}), 0);
    EXPECT_TRUE(messages.Saw(kDnsBusyMessage));
    EXPECT_TRUE(command.TakeChanges().empty()); // not finished yet
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_EQ(finished.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(command.TakeChanges().size(), 1u);
    EXPECT_FALSE(command.Busy());
    EXPECT_EQ(RunToEnd(command, kHostsReport, {HostRow("10.0.0.2", 2)}).size(), 1u);
}

} // namespace
} // namespace quarn::test
