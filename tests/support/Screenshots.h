// Test support: a PNG of a window or dialog into the folder named by QUARN_SCREENSHOTS, when
// that variable is set ("main-window" -> main-window.png).
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace quarn::test {

inline void SaveScreenshot(QWidget& window, const char* name) {
    const QString folder = qEnvironmentVariable("QUARN_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace quarn::test
