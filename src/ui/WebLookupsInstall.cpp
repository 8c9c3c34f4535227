#include "ui/WebLookupsInstall.h"

#include <map>
#include <utility>

#include "app/CDaoViewDoc.h"
#include "app/ReportListDocument.h"
#include "platform/Ansi.h"
#include "reports/ListViewRow.h"
#include "ui/CDaoListView.h"
#include "ui/ReportListModel.h"
#include "ui/ReportRowActions.h"
#include "ui/WebLookupCommands.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

// The rows keep their place and order: each change finds its row by the record's key.
void ApplyDnsChanges(ReportListModel& model, const std::vector<DnsCellChange>& prepared,
                     const std::vector<DnsCellChange>& names) {
    std::multimap<std::uint32_t, const DnsCellChange*> byKey;
    for (const auto* changes : {&prepared, &names})
        for (const DnsCellChange& change : *changes)
            byKey.emplace(change.primaryKey, &change);
    if (byKey.empty() || model.rowCount() == 0) return;
    for (int r = 0; r < model.rowCount(); ++r) {
        ListViewRow* row = model.MutableRowAt(r);
        const auto [from, to] = byKey.equal_range(static_cast<std::uint32_t>(row->primaryKey));
        for (auto it = from; it != to; ++it)
            if (it->second->cell >= 0 && static_cast<std::size_t>(it->second->cell) < row->CellCount())
                row->SetCell(it->second->text, static_cast<std::size_t>(it->second->cell));
    }
    emit model.dataChanged(model.index(0, 0), model.index(model.rowCount() - 1, model.columnCount() - 1));
}

} // namespace

RowDnsController& InstallRowDns(CDaoListView& list, CDaoViewDoc& doc, std::chrono::milliseconds timeout,
                                NameResolver resolver) {
    auto* dns = new RowDnsController(&list, timeout, std::move(resolver));
    QObject::connect(dns, &RowDnsController::NamesReady, &list,
                     [&list](int reportId, const std::vector<DnsCellChange>& prepared,
                             const std::vector<DnsCellChange>& names) {
                         if (list.ShownReport() == reportId) ApplyDnsChanges(list.Model(), prepared, names);
                     });
    list.Handlers().fetchDns = [&list, &doc, dns](const RowActionRequest& request) {
        std::vector<DnsListRow> rows;
        for (const ListViewRow* row : request.rows) {
            if (!row) continue;
            DnsListRow selected;
            selected.primaryKey = static_cast<std::uint32_t>(row->primaryKey);
            for (std::size_t i = 0; i < row->CellCount(); ++i)
                selected.cells.emplace_back(row->Text(i));
            rows.push_back(std::move(selected));
        }
        // The store writes each record at its table's own length; the list's is passed for form.
        const ReportListContent* content = list.Model().Content();
        DnsStoreTarget store{ReportListStore(doc, request.shownReport),
                             content ? content->recordSize + 1 : 0};
        dns->FetchRowsDns(request.shownReport, std::move(rows), std::move(store));
    };
    return *dns;
}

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
    InstallRowDns(list, doc);
}

} // namespace quarn
