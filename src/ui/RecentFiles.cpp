#include "ui/RecentFiles.h"

namespace quarn {

namespace {
const QString kGroup = QStringLiteral("Recent File List");
QString Key(int i) { return QStringLiteral("File%1").arg(i + 1); }
} // namespace

RecentFiles::RecentFiles()
    : settings_(std::make_unique<QSettings>(QStringLiteral("ZELM"), QStringLiteral("Quarn"))) {}

RecentFiles::RecentFiles(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

QStringList RecentFiles::Files() const {
    QStringList files;
    settings_->beginGroup(kGroup);
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString f = settings_->value(Key(i)).toString();
        if (!f.isEmpty() && !files.contains(f)) files << f;
    }
    settings_->endGroup();
    return files;
}

void RecentFiles::Add(const QString& path) {
    if (path.isEmpty()) return;
    QStringList files = Files();
    files.removeAll(path);
    files.prepend(path);
    Store(files);
}

void RecentFiles::Remove(const QString& path) {
    QStringList files = Files();
    files.removeAll(path);
    Store(files);
}

void RecentFiles::Store(const QStringList& files) {
    settings_->beginGroup(kGroup);
    for (int i = 0; i < kMaxFiles; ++i) {
        if (i < files.size())
            settings_->setValue(Key(i), files[i]);
        else
            settings_->remove(Key(i));
    }
    settings_->endGroup();
    settings_->sync();
}

} // namespace quarn
