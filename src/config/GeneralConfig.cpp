#include "config/GeneralConfig.h"

#include "config/SettingsSave.h"
#include "platform/AsciiText.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {
constexpr size_t kBuffer = 1024;
}

void LoadGeneralConfig(SettingsDatabase& db, ProgramSettings& s) {
    try {
        DbRecordset rs(db, "Select * From [General]");
        if (rs.IsEOF()) return;
        for (int pos = 0; pos <= 16; ++pos) {
            const std::string v = NarrowColumn(rs, pos, kBuffer); // a missing position throws
            switch (pos) {
            case 0:
                s.visitTimeOut = static_cast<int32_t>(CAtol(v));
                break;
            case 3:
                s.lastLogDateFormat = static_cast<int32_t>(CAtol(v));
                break;
            case 4:
                s.identityCookieName = v == "NULL" ? std::string() : v;
                break;
            case 5:
                s.alphanumCookie = v != "FALSE";
                break;
            case 6:
                s.sessionCookieName = v;
                break;
            case 7:
                s.nbCommonWords = CAtoi(v);
                break;
            case 13:
                s.aliasMode = v.empty() || v[0] != '0';
                break;
            // numeric columns: their text is a floating-point one
            case 14:
                s.timeZone = WholeNumber(v);
                break;
            case 16:
                s.useCounter = WholeNumber(v);
                break;
            default:
                break;
            }
        }
    } catch (const DbException& e) {
        ShowDaoException(e.error());
    }
}

bool WriteGeneralParameters(SettingsDatabase& db, int32_t timeOut, int queryPolicy, int32_t nbCommonWords) {
    if (!db.CanUpdate()) return false;
    return RunStatements(
        db,
        {{"UPDATE [General] SET TimeOut = ?", {static_cast<long long>(static_cast<uint32_t>(timeOut))}},
         {"UPDATE [General] SET DiscardQuery = ?", {queryPolicy != 0}},
         {"UPDATE [General] SET nbCommonWordsWSET = ?", {nbCommonWords}}},
        FailureBoxes::Description);
}

bool WriteLastLogDateFormat(SettingsDatabase& db, int32_t code) {
    if (!db.CanUpdate()) return false;
    return RunStatements(db, {{"UPDATE [General] SET lastLogDateFormat = ?", {code}}},
                         FailureBoxes::Description);
}

void WriteAliasMode(SettingsDatabase& db, bool on) {
    if (!db.CanUpdate()) return;
    RunStatements(db, {{"UPDATE [General] SET aliasmode = ?", {on ? "1" : "0"}}},
                  FailureBoxes::DescriptionAndStatement);
}

bool WriteTimeZone(SettingsDatabase& db, int32_t hours) {
    if (!db.CanUpdate()) return false;
    return RunStatements(db, {{"UPDATE [General] SET time_zone = ?", {hours}}},
                         FailureBoxes::DescriptionAndStatement);
}

void UpdateUseCounter(SettingsDatabase& db, ProgramSettings& s, bool& raisedThisProcess) {
    if (!db.CanUpdate()) return;
    const int stored = s.useCounter;
    if (!raisedThisProcess && s.useCounter < 3) ++s.useCounter;
    raisedThisProcess = true;
    if (s.useCounter == stored) return; // a start after the third writes nothing
    RunStatements(db, {{"UPDATE [General] SET incUse = ?", {s.useCounter}}},
                  FailureBoxes::DescriptionAndStatement);
}

} // namespace quarn
