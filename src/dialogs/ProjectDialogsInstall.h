// How the program hands the project dialogs to the main window: the answers to the document's
// own questions, and the view commands they carry out.
#pragma once

#include <QDate>
#include <memory>

#include "output/QuickDateWindow.h"
#include "ui/DocumentDialogs.h"

namespace quarn {

class CDaoListView;
class CDaoViewDoc;
class QuarnStartup;

// Where the quick date filter hands its recomputed report: the list that shows it and the
// converter it keeps while the filter is on.
struct QuickDateFilterTarget {
    CDaoListView* list = nullptr;
    std::unique_ptr<QuickDateWindow> window;
};

// The site-domain, character-set, read-me, tip-of-the-day, report-discarding and
// cumulative-conflict dialogs.
DocumentDialogs ProjectDocumentDialogs();

// New Project, Select/Delete, Pages Aliases, the quick date filter and the import of
// registered users and cookies.
void OfferProjectDialogs(QuarnStartup& app);

// The quick filter command: for the reports with per-visitor records, the quick date filter
// dialog, and the report recomputed over the chosen window into target's list with the dates in
// the caption line; the date filter dialog for any other report, after the message that says so.
// today: the clock's date the dialog starts on.
void RunQuickDateFilter(CDaoViewDoc& doc, QWidget* parent, QuickDateFilterTarget* target = nullptr,
                        QDate today = QDate::currentDate());

} // namespace quarn
