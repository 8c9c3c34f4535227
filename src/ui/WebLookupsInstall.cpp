#include "ui/WebLookupsInstall.h"

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "reports/ListViewRow.h"
#include "ui/CDaoListView.h"
#include "ui/ReportRowActions.h"
#include "ui/WebLookupCommands.h"
#include "util/SiteContext.h"

namespace quarn {

void InstallWebLookups(CDaoListView& list, CDaoViewDoc& doc) {
    list.Handlers().searchPosition = [&doc, &list](const RowActionRequest& request) {
        if (request.rows.empty() || !request.rows.front()) return;
        SearchPositionQuery site;
        site.siteDomain = CurrentSite().siteDomain;
        site.virtualHosts = doc.project.virtualHosts;
        site.useVirtualHosts = doc.project.general.subDomain;
        const std::string phrase(request.rows.front()->Text(0));
        FetchSearchPosition(&list, AnsiToUtf16(phrase), request.choice.command, site);
    };
}

} // namespace quarn
