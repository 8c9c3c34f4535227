// One row of the file-types settings page: the kind ("PAGE", "RESOURCE", "FILE") and the
// extension (lower case, without the dot).
#pragma once

#include <string>

namespace quarn {

struct FileTypeEntry {
    std::string kind;
    std::string extension;
};

} // namespace quarn
