#include "config/ProjectSettings.h"

#include "platform/Ansi.h"
#include "platform/AsciiText.h"

namespace quarn {

void ConfigDefinitions::SetField(int position, std::string_view text) {
    if (position == 0) {
        value0 = CAtoi(text);
    } else if (position == 1) {
        int v = CAtoi(text);
        value1 = (v == 0 || v == 1) ? v : 2;
    }
}

bool ProjectSwitch(std::string_view text) { return text != "0"; }

int ProjectNumber(std::string_view text, int low, int high, int fallback) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
    (void)start;
    long v = CAtol(text);
    if (v < low || v > high) return fallback;
    return static_cast<int>(v);
}

std::filesystem::path ProjectDatabasePath(const std::filesystem::path& dataFolder,
                                          std::string_view projectName) {
    // Project names are 8-bit texts of the ANSI code page; the file system wants UTF-8.
    std::filesystem::path name = std::filesystem::u8path(AnsiToUtf8(projectName));
    if (projectName == kDefaultProjectName) return dataFolder / name / std::string(kProjectDatabaseName);
    return dataFolder / "Projects" / name / std::string(kProjectDatabaseName);
}

} // namespace quarn
