// A store file in a fresh folder with a handle on it, and small builders for its tables.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "store/DBInterface.h"

namespace quarn::test {

// PRIMARY_KEY and one 32-bit number.
inline FieldList KeyValueFields() { return {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "VALUE")}; }

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir / "General.db";
        ASSERT_EQ(db.createDatabase(path), 0);
        ASSERT_EQ(db.openDatabase(path), 0);
    }

    void Reopen() {
        db.closeDatabase(path);
        ASSERT_EQ(db.openDatabase(path), 0);
    }

    std::string Bytes() const { return ReadFileBytes(path); }
    std::int32_t I32At(const std::string& b, std::size_t off) const { return le::GetI32(b.data() + off); }

    // Key-value records (key k, value 10 * k) in one bulk insert.
    void InsertKeys(const std::string& table, const std::vector<std::uint32_t>& keys) {
        std::vector<unsigned char> block(keys.size() * 8);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            le::PutU32(block.data() + i * 8, keys[i]);
            le::PutU32(block.data() + i * 8 + 4, keys[i] * 10);
        }
        ASSERT_EQ(db.insertRecordBlock(path, table, block.data(), keys.size(), 8), 0);
    }

    // The PRIMARY_KEYs that select returns, in order.
    std::vector<std::uint32_t> SelectKeys(const std::string& table, bool contiguous = false) {
        FieldList fields;
        EXPECT_EQ(db.getFieldsFromTable(path, table, fields), 0);
        DBResultSet rs(fields);
        std::vector<std::uint32_t> keys;
        if (db.select(path, table, rs.getRecordSize(), rs, contiguous) != 0) return keys;
        for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext())
            keys.push_back(le::GetU32(rs.getCurrentRecord()));
        return keys;
    }

    ScriptedMessages messages;
    TempDir dir;
    std::filesystem::path path;
    DBInterface db;
};

// Runs body with the process's files limited to bytes: a write that would grow one past that
// comes up short, as on a full disk.
inline void WithFileSizeLimit(std::uint64_t bytes, const std::function<void()>& body) {
    auto* old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old);
}

// The PRIMARY_KEYs of a result set, in order.
inline std::vector<std::uint32_t> KeysOf(DBResultSet& rs) {
    std::vector<std::uint32_t> keys;
    for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext())
        keys.push_back(le::GetU32(rs.getCurrentRecord()));
    return keys;
}

} // namespace quarn::test
