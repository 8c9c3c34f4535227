// The filters and goals commands of the main window and the internal search engine key.
#pragma once

#include <cstdint>

class QWidget;

namespace quarn {

class CDaoViewDoc;
class QuarnStartup;

// The Filters command: "Global Filters" on the document, then the filters are read again.
void RunGlobalFilters(CDaoViewDoc& doc, QWidget* parent);
// The goals command with its preset (a goal id or a target report; 0 none).
void RunGlobalActions(CDaoViewDoc& doc, std::int32_t preset, QWidget* parent);
// Offers both commands to the main window, and F5 on the internal search queries report to its
// report list.
void OfferFilterGoalCommands(QuarnStartup& app);

} // namespace quarn
