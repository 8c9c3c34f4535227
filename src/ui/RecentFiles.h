// The recently-used list of the application profile: six files, newest first, kept by QSettings
// under the organisation "ZELM".
#pragma once

#include <QSettings>
#include <QStringList>
#include <memory>

namespace quarn {

class RecentFiles {
  public:
    static constexpr int kMaxFiles = 6;
    // The application's profile (organisation "ZELM", application "Quarn").
    RecentFiles();
    // Another settings file (tests).
    explicit RecentFiles(const QString& iniFile);

    QStringList Files() const;
    // Puts path first; a path already listed moves up; the seventh falls off.
    void Add(const QString& path);
    void Remove(const QString& path);

  private:
    void Store(const QStringList& files);
    std::unique_ptr<QSettings> settings_;
};

} // namespace quarn
