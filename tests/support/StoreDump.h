// A canonical text of what an analysis wrote below a data folder: per table of every store its
// columns (name, type, width) and every row in stored order, each value printed exactly (integers
// in full, doubles to 17 digits, texts up to their NUL); every other file by its bytes. Two
// analyses whose dumps are equal wrote equal results. Used by the stored-output comparison test and by
// run_bench --dump.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/FieldDescriptor.h"

namespace quarn::test {

struct TableDump {
    std::string store; // path relative to the dumped folder, '/' separated
    std::string table;
    std::size_t rows = 0;
    std::string text; // columns line, then one line per row
};

inline std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Printable text of a stored text value: control bytes and the separators escaped so that a row
// stays one line.
inline void AppendEscaped(std::string& out, std::string_view s) {
    for (const unsigned char c : s) {
        if (c < 0x20 || c == '\\' || c == '|' || c >= 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Every file below folder but the inputs under logs/ and the settings databases (".mdb"),
// sorted by path: a store's tables each sorted by name, any other file (reference blocks, work
// files, indexes, stores of their own format) as its bytes, one dump "(bytes)" with a line per
// line of the file.
inline std::vector<TableDump> DumpStores(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() == ".mdb") continue;
        const std::string rel = fs::relative(it->path(), folder).generic_string();
        if (rel.rfind("logs/", 0) != 0) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<TableDump> out;
    for (const fs::path& path : files) {
        DBInterface db;
        const std::string rel = fs::relative(path, folder).generic_string();
        if (path.extension() != ".db" || db.openDatabase(path) != 0) {
            TableDump d{rel, "(bytes)", 0, ""};
            std::ifstream in(path, std::ios::binary);
            for (std::string line; std::getline(in, line); ++d.rows) {
                AppendEscaped(d.text, line);
                d.text += '\n';
            }
            out.push_back(std::move(d));
            continue;
        }
        std::vector<std::string> tables;
        db.getTableNames(tables);
        std::sort(tables.begin(), tables.end());
        for (const std::string& table : tables) {
            TableDump d{rel, table, 0, ""};
            FieldList fields;
            db.getFieldsFromTable(path, table, fields);
            for (const FieldDescriptor& f : fields) {
                d.text += std::string(f.Name()) + ":" + std::to_string(f.type) + ":" +
                          std::to_string(f.width) + "|";
            }
            d.text += '\n';
            DBResultSet rows(fields);
            if (db.select(path, table, rows.getRecordSize(), rows) >= 0) {
                for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext()) {
                    for (int i = 0; i < rows.getNbFields(); ++i) {
                        const int type = rows.getFieldType(i);
                        if (IsTextFieldType(static_cast<std::uint8_t>(type))) {
                            AppendEscaped(d.text, rows.getText(i));
                        } else if (type == FT_DOUBLE) {
                            char b[40];
                            std::snprintf(b, sizeof b, "%.17g", rows.getDouble(i));
                            d.text += b;
                        } else if (type == FT_NUMERIC_SHORT) {
                            d.text += std::to_string(rows.getShort(i));
                        } else if (type == FT_BYTE7 || type == FT_BYTE8) {
                            unsigned char b = 0;
                            rows.getField(&b, i);
                            d.text += std::to_string(b);
                        } else {
                            d.text += std::to_string(rows.getLong(i));
                        }
                        d.text += '|';
                    }
                    d.text += '\n';
                    ++d.rows;
                }
            }
            out.push_back(std::move(d));
        }
        db.closeDatabase(path);
    }
    return out;
}

// One line per table: "store table rows=N fnv=HEX".
inline std::string DigestLines(const std::vector<TableDump>& dumps) {
    std::string out;
    for (const TableDump& d : dumps) {
        char h[24];
        std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(Fnv1a(d.text)));
        out += d.store + " " + d.table + " rows=" + std::to_string(d.rows) + " fnv=" + h + "\n";
    }
    return out;
}

// The whole dump as one text, each table under a "== store table" line.
inline std::string FullDump(const std::vector<TableDump>& dumps) {
    std::string out;
    for (const TableDump& d : dumps)
        out += "== " + d.store + " " + d.table + "\n" + d.text;
    return out;
}

} // namespace quarn::test
