#include "visitors/IdentityFile.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"

namespace quarn {

namespace fs = std::filesystem;

std::string IdentityFileSiteName(std::string_view site) {
    std::string name(site);
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '\0') {
            c = '_';
        }
    }
    if (name == "." || name == "..") {
        name.assign(name.size(), '_');
    }
    return name;
}

fs::path IdentityFilePath(const fs::path& dataFolder, std::string_view prefix, std::string_view site,
                          std::string_view extension) {
    std::string name(prefix);
    name += IdentityFileSiteName(site);
    name += extension;
    return dataFolder / "db" / name;
}

namespace {

// Splits "identity,n1,n2" from the end: every trailing field made only of an optional '-' and
// digits that fits 32 bits is a number; the rest is the identity (it may hold commas).
void ParseLine(std::string_view line, std::string_view& identity, VisitNumbers& numbers) {
    numbers.clear();
    std::vector<std::int32_t> found;
    std::size_t end = line.size();
    while (end > 0) {
        const std::size_t comma = line.rfind(',', end - 1);
        if (comma == std::string_view::npos) {
            break;
        }
        const std::string_view field = line.substr(comma + 1, end - comma - 1);
        std::int32_t value = 0;
        auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (field.empty() || ec != std::errc() || ptr != field.data() + field.size()) {
            break;
        }
        found.push_back(value);
        end = comma;
    }
    identity = line.substr(0, end);
    numbers.insert(found.begin(), found.end());
}

} // namespace

bool ReadIdentityFile(const fs::path& file,
                      const std::function<void(std::string_view identity, const VisitNumbers&)>& add) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    VisitNumbers numbers;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string_view identity;
        ParseLine(line, identity, numbers);
        if (!identity.empty()) {
            add(identity, numbers);
        }
    }
    return !in.bad();
}

bool WriteIdentityFile(
    const fs::path& file,
    const std::function<void(const std::function<void(std::string_view, const VisitNumbers&)>&)>& each) {
    std::string bytes;
    char number[16];
    each([&](std::string_view identity, const VisitNumbers& numbers) {
        if (identity.empty() || identity.find_first_of("\r\n") != std::string_view::npos) {
            return;
        }
        bytes.append(identity);
        for (std::int32_t n : numbers) {
            auto [ptr, ec] = std::to_chars(number, number + sizeof number, n);
            bytes += ',';
            bytes.append(number, ptr);
        }
        bytes += '\n';
    });

    return WriteFileAtomically(file, bytes);
}

bool WriteFileAtomically(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return ReplaceFileContents(file, bytes);
}

} // namespace quarn
