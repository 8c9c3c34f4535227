#include "clickpath/ErrorReport.h"

namespace quarn {

void SendErrorReport(std::string_view /*text*/) {}

} // namespace quarn
