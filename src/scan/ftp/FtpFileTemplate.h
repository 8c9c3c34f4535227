// The file-name template of the FTP fetch ("access_log*.*", "ex*.gz", "*.log"): which remote
// names a fetch downloads.
#pragma once

#include <string_view>

namespace quarn {

// True when name matches the template. Case-sensitive; '?' is an ordinary character. A star
// stands for any text only in the forms "*.*", "*.ext", ".*" and a trailing "prefix*".
bool MatchFileTemplate(std::u16string_view name, std::u16string_view fileTemplate);

} // namespace quarn
