// The import of known authenticated user names or cookie values into a site's identity files,
// so that their visitors count as returning visitors from a date on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The values of an import file, one a line: carriage returns and line feeds are ignored,
// blanks around the value skipped, empty lines skipped but counted. False with errorLine (from
// 1) at the first value holding a blank.
bool ParseIdentityLines(std::istream& in, std::vector<std::string>& values, int& errorLine);

enum class IdentityKind { AuthUsers, Cookies };

struct IdentityImportRequest {
    IdentityKind kind = IdentityKind::AuthUsers;
    std::filesystem::path file;
    std::string websiteName;
    std::string cookieName; // cookies only
    std::int32_t time = 0;  // the calendar time from which the visitors return
    std::filesystem::path dataFolder;
};

// Adds every value of the file with the time, to a known value's set or as a new entry, and
// writes the identity file. False with the message when the file cannot be read, a value holds
// a blank, or the identity file cannot be written (nothing is written then); true with the
// success text otherwise.
bool ImportIdentities(const IdentityImportRequest& request, std::string& message);

} // namespace quarn
