// Opens arbitrary bytes as a store file, selects every table it finds, then writes to the
// copy (insert, index, drop) so that damaged chains are followed by the writers too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "store/DBInterface.h"

namespace {

class Silent final : public quarn::MessageSink {
  public:
    quarn::MsgAnswer Show(const std::string&, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons) override {
        return quarn::MsgAnswer::Ok;
    }
};

std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("quarn-fuzz-store-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    quarn::SetMessageSink(&silent);
    const std::filesystem::path p = Folder() / "f.db";
    {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::error_code ec;
    std::filesystem::remove_all(Folder() / "f.index", ec);
    quarn::DBInterface db;
    try {
        if (db.openDatabase(p) != 0) return 0;
        std::vector<std::string> names;
        db.getTableNames(names);
        for (const std::string& t : names) {
            quarn::FieldList fields;
            if (db.getFieldsFromTable(p, t, fields) != 0) continue;
            quarn::DBResultSet rs(fields);
            db.select(p, t, rs.getRecordSize(), rs);
            quarn::DBResultSet last(fields);
            db.getLastRecord(p, t, last);
            db.getNbRecords(p, t);
            // The writers that walk the pages: the set read back, a patch by key, a map by text.
            db.updateRecords(p, t, rs);
            quarn::PrimKeyPatches patches{{0, {1, 2, 3, 4}}, {0x41414141, {5}}};
            db.updateRecordsWithPrimKey(p, t, patches, 0, rs.getRecordSize() + 1);
            if (fields.size() >= 3) {
                quarn::RecordOffsetMap map;
                db.selectInMap(p, t, rs.getRecordSize(), rs, 1, 2, map);
            }
        }
        for (const std::string& t : names) {
            quarn::FieldList fields;
            if (db.getFieldsFromTable(p, t, fields) != 0 || fields.empty()) continue;
            quarn::DBResultSet rs(fields);
            std::vector<unsigned char> rec(3 * static_cast<std::size_t>(rs.getRecordSize()), 0x41);
            db.insertRecordBlock(p, t, rec.data(), 3, rs.getRecordSize());
            if (db.createIndex(p, t, 0, true, false) == 0) {
                quarn::DBResultSet out(fields);
                db.readFromIndex(p, t, out, 5, 0, 0);
                // Read as a 32-bit number, a double or a NUL-terminated text, whatever the field is.
                const char key[16] = "AAAA";
                db.selectFromIndex(p, t, out, key, 0, true);
                db.selectFromIndexRange(p, t, out, key, 0, true, nullptr, 7, 0);
            }
            db.dropTable(t);
        }
        db.createTable(p, "after", {quarn::PrimaryKeyField()});
        const unsigned char one[5] = {' ', 1, 0, 0, 0};
        if (db.hasTable("after")) db.insertRecord(p, "after", one, 5);
    } catch (const quarn::StoreError&) {
    }
    db.closeDatabase(p);
    return 0;
}
