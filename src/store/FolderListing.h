// The names of the subfolders of a folder (projects, per-month stores).
#pragma once

#include <string>
#include <vector>

namespace quarn {

// Appends the name of every subfolder of folder, in the system's 8-bit code page (at most
// 1,023 bytes each), sorted by name. A missing folder or a path naming a file appends nothing.
void ListSubfolders(const std::u16string& folder, std::vector<std::string>& names);

} // namespace quarn
