// UI tests save a picture of each window they open into the folder QUARN_SCREENSHOTS names.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace quarn::test {

// name: lower case with hyphens, ending in ".png". Nothing happens when the variable is unset.
inline void SaveScreenshot(QWidget& window, const char* name) {
    const QString folder = qEnvironmentVariable("QUARN_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.show();
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name));
}

} // namespace quarn::test
