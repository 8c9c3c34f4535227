// The identity files of the "db" folder ("cookieName_<site>.ck", "authUserName_<site>.auth"):
// one line per identity, the identity text then ",%ld" per visit number, written whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace quarn {

using VisitNumbers = std::set<std::int32_t>;

// The file name component made from a site name: characters that would leave the folder or
// split the name ('/', '\\', NUL) become '_', and "." / ".." become "_" / "__".
std::string IdentityFileSiteName(std::string_view site);

// The data folder's "db" folder joined with prefix + site + extension.
std::filesystem::path IdentityFilePath(const std::filesystem::path& dataFolder, std::string_view prefix,
                                       std::string_view site, std::string_view extension);

// Reads every line: the trailing ",number" fields are the numbers, the text before them the
// identity. Lines without an identity are skipped. A missing file reads as empty (true); false
// only when the file exists but cannot be read.
bool ReadIdentityFile(const std::filesystem::path& file,
                      const std::function<void(std::string_view identity, const VisitNumbers&)>& add);

// Writes bytes into a temporary file beside file, flushes it to disk and renames it over file,
// so a failure at any point leaves the previous file as it was. Creates the folder.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Writes the lines into a temporary file beside the target, flushes it to disk and renames it
// over the target, so a failure at any point leaves the previous file as it was. Identities
// holding a line break cannot be written as a line and are left out. Creates the folder.
bool WriteIdentityFile(
    const std::filesystem::path& file,
    const std::function<void(const std::function<void(std::string_view, const VisitNumbers&)>&)>& each);

} // namespace quarn
