// The tip of the day: the next unread tip of conf.mdb's TipsOfDay, shown at most once on a day
// of the month ("db/lsdte.txt" keeps the day a tip was last shown).
#pragma once

#include <filesystem>
#include <string>

namespace quarn {

// The first unread tip number in table order, made of the texts of the consecutive rows that
// carry it (a read row empties what was gathered); that number's rows are marked read. Empty
// when every tip was read. False when the database cannot be read: no tip.
bool LoadTipOfDay(const std::filesystem::path& confPath, std::string& tip);

struct TipOfDayChoice {
    bool show = false;
    std::string text;
};

// The tip to show today (dayOfMonth 1 to 31): none when one was shown on this day of the month,
// when no unread tip is left or when it has fewer than 5 characters; a tip to show writes the
// day into "db/lsdte.txt".
TipOfDayChoice ChooseTipOfDay(const std::filesystem::path& dataFolder, int dayOfMonth);

} // namespace quarn
