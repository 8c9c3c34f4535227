#include "config/TipOfDay.h"

#include <fstream>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

bool LoadTipOfDay(const std::filesystem::path& confPath, std::string& tip) {
    tip.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(confPath, ec)) return false;
    try {
        SettingsDatabase db;
        db.Open(confPath);
        std::optional<int> chosen;
        bool unreadFound = false;
        {
            DbRecordset rs(db, "SELECT id, subId, [read], tip, spare FROM [TipsOfDay]");
            for (; !rs.IsEOF(); rs.MoveNext()) {
                const int number = rs.Int(1);
                if (chosen && number != *chosen) break;
                tip += rs.Ansi(3);
                if (rs.Int(2) != 0) {
                    tip.clear();
                } else {
                    unreadFound = true;
                    if (!chosen) chosen = number;
                }
            }
        }
        if (unreadFound && chosen && db.CanUpdate())
            db.TryExecute("UPDATE [TipsOfDay] SET [read] = 1 WHERE subId = ?", {*chosen});
        db.Close();
        if (!unreadFound) tip.clear();
        return true;
    } catch (const DbException&) {
        tip.clear();
        return false;
    }
}

TipOfDayChoice ChooseTipOfDay(const std::filesystem::path& dataFolder, int dayOfMonth) {
    TipOfDayChoice choice;
    const std::filesystem::path last = dataFolder / "db" / "lsdte.txt";
    {
        std::ifstream in(last);
        std::string line;
        if (in && std::getline(in, line) && CAtoi(line) == dayOfMonth) return choice;
    }
    if (!LoadTipOfDay(dataFolder / "conf.mdb", choice.text) || choice.text.size() < 5) {
        choice.text.clear();
        return choice;
    }
    choice.show = true;
    std::error_code ec;
    std::filesystem::create_directories(last.parent_path(), ec);
    ReplaceFileContents(last, std::to_string(dayOfMonth) + "\n");
    return choice;
}

} // namespace quarn
