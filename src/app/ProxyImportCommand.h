// "Anonymous Proxies" of the import menu: the addresses of a file chosen by the user merged
// into the data folder's anonymous-proxy list.
#pragma once

#include <filesystem>

#include "ppc/ProxyListImport.h"

namespace quarn {

class CDaoViewDoc;

// Reads file and merges it into "default/proxies.lst" on a worker behind the progress dialog,
// then shows the outcome's message (success, or the line that was refused).
ProxyImportResult RunProxyImport(CDaoViewDoc& doc, const std::filesystem::path& file);

} // namespace quarn
