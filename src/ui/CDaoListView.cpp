#include "ui/CDaoListView.h"

#include <QHeaderView>

#include "app/CDaoViewDoc.h"

namespace quarn {

CDaoListView::CDaoListView(CDaoViewDoc& doc, QWidget* parent) : QTableView(parent), doc_(doc) {
    setObjectName(QStringLiteral("reportList"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
}

void CDaoListView::ShowReport(std::int32_t reportId) { shownReport_ = reportId; }

void CDaoListView::Clear() { shownReport_ = -1; }

} // namespace quarn
