// The help file: our Qt Help file in the data folder, its check at start-up and the window
// that shows its pages.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

namespace quarn {

inline constexpr char kHelpFileName[] = "quarn.qch";

// The help file of the data folder; when it is missing, a copy of source (the file the build
// made, or the one beside the program) is placed there first. False when it is still missing.
bool EnsureHelpFile(const std::filesystem::path& dataFolder, const std::filesystem::path& source);
// Where the program finds the help file it ships: the build's, else beside the executable.
std::filesystem::path ShippedHelpFile();

// A page of the help file ("index.html"); empty when the file or the page cannot be read.
QByteArray ReadHelpPage(const std::filesystem::path& helpFile, const QString& page);

// The first page of the help file whose text holds text (any case); empty when none does.
QString FindHelpPage(const std::filesystem::path& helpFile, const QString& text);

// Shows the help window on a page (non-modal; one window for the program).
void ShowHelp(const std::filesystem::path& helpFile, const QString& page = QStringLiteral("index.html"));

} // namespace quarn
