// The visitor-level global filters and the final spider classification on a visitor session:
// the bridge from ClickPathSession's fields to the filter tests.
#pragma once

#include "goals/GlobalFilter.h"
#include "scan/GlobalFilterScan.h"

namespace quarn {

class ClickPathSession;
class SpiderCatalog;
class ZoneManager;

// ClickPathSession::MatchesFilters: computed once (the session's filters-evaluated flag), then
// the cached answer whatever the arguments. context null: AND linking and no zone look-ups but
// countries; countries, when given, replaces the context's.
bool SessionMatchesFilters(ClickPathSession& session, const GlobalFilterList* filters,
                           const ZoneManager* countries, const VisitorFilterContext* context,
                           bool skipHitLists);

// ClickPathSession::ClassifySpider.
void SessionClassifySpider(ClickPathSession& session, SpiderCatalog* catalogue, bool scanRobotsTxt,
                           const GlobalFilterList* filters, const VisitorFilterContext* context);

} // namespace quarn
