#include "Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <Qt>

namespace quarn::test {

std::string ScreenshotFolder() {
    const QByteArray folder = qgetenv("QUARN_SCREENSHOTS");
    if (folder.isEmpty()) return {};
    QDir().mkpath(QString::fromLocal8Bit(folder));
    return folder.toStdString();
}

bool SaveScreenshot(QWidget& widget, const std::string& name) {
    const std::string folder = ScreenshotFolder();
    if (folder.empty()) return true;
    // A window the test shows keeps the size it has; one shown here is laid out first, unless
    // it sized itself (as the user then sees it).
    if (!widget.isVisible()) {
        widget.show();
        if (!widget.testAttribute(Qt::WA_Resized)) widget.adjustSize();
    }
    QApplication::processEvents();
    const QString path = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name) + ".png");
    return widget.grab().save(path, "PNG");
}

} // namespace quarn::test
