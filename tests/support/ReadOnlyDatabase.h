// Makes a settings database unwritable for every connection, also for a privileged user:
// SQLite takes a file whose write version (header byte 18) is above 2 as read-only once it has
// read the schema. Version 1 makes it writable again.
#pragma once

#include <filesystem>
#include <fstream>

namespace quarn::test {

inline void SetWriteVersion(const std::filesystem::path& database, char version) {
    std::fstream f(database, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(18);
    f.put(version);
}

} // namespace quarn::test
