// F6 on the paid search phrases (19), paid external referrers (21) and display network (39)
// reports: the click-abuse engine and its report built on a worker behind the progress
// dialog, the "Click Abuse Pattern" window, and for report 19 the offer of the keyword-exclusion
// report.
#pragma once

#include <functional>
#include <string>

#include "ppc/CityReport.h"
#include "ppc/ClickAbuseReport.h"
#include "ppc/ClickFraudEngine.h"

namespace quarn {

class CDaoViewDoc;

struct ClickAbuseCommandHooks {
    // Shows the report window (modal). Not called when the engine stopped or Cancel was pressed.
    std::function<void(ClickAbuseReport&)> showReport;
    // The keyword optimiser's offer of its exclusion report (it asks, when it holds data, and
    // runs the report on Yes): called on report 19 only, also after the engine stopped.
    std::function<void()> keywordExclusion;
    // The engine's column chooser and web link (may be empty).
    ClickAbuseServices services;
    // Report 39: the referrer exchange with the maker's web service (when one is configured).
    bool displayExchange = true;
};

// What the engine reads of the document for report reportId.
ClickAbuseSources ClickAbuseSourcesOf(CDaoViewDoc& doc, int reportId);

// The country of an address as the document's country databases give it, "UNRESOLVED" when
// they know none.
CountryLookup DocumentCountryLookup(const CDaoViewDoc& doc);

// The city and region of an address through the document's city database; empty when none is open.
PlaceLookup DocumentPlaceLookup(const CDaoViewDoc& doc);

// The display-network referrer exchange of a loaded engine for report 39, with the document's
// period, permission and rated websites; nothing happens while no service is configured.
void ExchangeDisplayNetworkStats(CDaoViewDoc& doc, ClickFraudEngine& engine, const ClickAbuseSources& sources,
                                 WebServiceLink* link);

// Runs F6 for the row text variant (kAllRowsText for every row) on the document's current
// report; other reports do nothing. False when no report was shown.
bool RunClickAbuseCommand(CDaoViewDoc& doc, const std::string& variant, const ClickAbuseCommandHooks& hooks);

} // namespace quarn
