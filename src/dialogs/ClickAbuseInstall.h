// Installs F6 of the report list: the click-abuse report of the current paid-traffic report in
// the "Click Abuse Pattern" window.
#pragma once

namespace quarn {

class QuarnStartup;

void InstallClickAbuseCommand(QuarnStartup& app);

} // namespace quarn
