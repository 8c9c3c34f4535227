// Pictures of the windows UI tests open, for a person to look at: written only when the
// environment variable QUARN_SCREENSHOTS names a folder.
#pragma once

#include <string>

class QWidget;

namespace quarn::test {

// Saves widget as "$QUARN_SCREENSHOTS/<name>.png": a hidden widget is shown and laid out first,
// a shown one keeps its size. name is lower case with hyphens ("main-window"). Does nothing
// without the variable; false only when a picture was due and could not be written.
bool SaveScreenshot(QWidget& widget, const std::string& name);

// The folder named by QUARN_SCREENSHOTS (created when missing), empty without the variable.
std::string ScreenshotFolder();

} // namespace quarn::test
