// conf.mdb's one-row [General] table: the loader and the savers of single settings.
#pragma once

#include <cstdint>

#include "config/ProgramSettings.h"

namespace quarn {

class SettingsDatabase;

// Reads positions 0 to 16 of the first row into s (and the visit time-out into the
// process-wide copy); a missing position ends the read there with the error box, the values
// read before it stay.
void LoadGeneralConfig(SettingsDatabase& db, ProgramSettings& s);

// The savers below run on an open database and write only when it can be updated.
// TimeOut, DiscardQuery (true when queryPolicy != 0) and nbCommonWordsWSET in one transaction;
// description box on failure.
bool WriteGeneralParameters(SettingsDatabase& db, int32_t timeOut, int queryPolicy, int32_t nbCommonWords);
// True when the code was written (the caller then takes it over).
bool WriteLastLogDateFormat(SettingsDatabase& db, int32_t code);
void WriteAliasMode(SettingsDatabase& db, bool on);
bool WriteTimeZone(SettingsDatabase& db, int32_t hours);
// Raises the use counter once per process while it is below 3, then writes it back.
void UpdateUseCounter(SettingsDatabase& db, ProgramSettings& s, bool& raisedThisProcess);

} // namespace quarn
