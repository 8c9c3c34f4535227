// How the program hands the price dialogs to the main window.
#pragma once

namespace quarn {

class QuarnStartup;

// The menu's "Import Keywords Prices" and F5's "Price per click" on the paid reports.
void OfferKeywordDialogs(QuarnStartup& app);

} // namespace quarn
