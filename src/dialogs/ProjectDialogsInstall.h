// How the program hands the project dialogs to the main window: the answers to the document's
// own questions, and the view commands they carry out.
#pragma once

#include "ui/DocumentDialogs.h"

namespace quarn {

class CDaoViewDoc;
class QuarnStartup;

// The site-domain, character-set, read-me, tip-of-the-day, report-discarding and
// cumulative-conflict dialogs.
DocumentDialogs ProjectDocumentDialogs();

// New Project, Select/Delete, Pages Aliases, the date filter of Quick Filter and the import of
// registered users and cookies.
void OfferProjectDialogs(QuarnStartup& app);

// The quick filter command: the date filter dialog for a report without a date window of its
// own, after the message that says so.
void RunQuickDateFilter(CDaoViewDoc& doc, QWidget* parent);

} // namespace quarn
