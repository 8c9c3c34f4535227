// The numbering of the sessions' full browser texts for the pay-per-click analysis, kept across
// runs in the project's text file "long_browsers".
//
// File: a first line "1,1" (its two numbers are not used), then one line per browser text in
// byte order: count (sessions over all runs), ',', number, ',', the text (escaped by the rule of
// WorkFileText.h), '\n'. A text is kept as its first kBrowserKeyChars bytes, the same cut on
// writing and on reading, so a reload finds every text under the key it was numbered with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "reports/PaidClickSession.h"
#include "reports/WorkFileEscaping.h"

namespace quarn {

inline constexpr std::size_t kBrowserKeyChars = 256;
inline constexpr const char* kLongBrowsersFileName = "long_browsers";

struct BrowserEntry {
    std::int32_t count = 0;  // sessions seen with the text
    std::int32_t number = 0; // fixed once given
};
using BrowserMap = std::map<std::string, BrowserEntry>;

// The key a browser text is numbered under.
std::string BrowserKey(std::string_view text);

// Reads the file into map (and number -> text into names when given). A missing file reads
// nothing; lines without two leading numbers are skipped; a text met twice keeps its first line.
// Returns the largest number on any line read (0 none): the number a new text gets is one past
// it, so it never takes a number that an older text holds or held on a line passed over.
std::int32_t LoadLongBrowsers(const std::filesystem::path& file, BrowserMap& map,
                              std::map<std::int32_t, std::string>* names = nullptr);
// Rewrites the file whole; on failure the former file stays. False when it could not be written.
bool WriteLongBrowsers(const std::filesystem::path& file, const BrowserMap& map);

// Gives every counted session (not set aside by the global filters when the project has some,
// not a spider's) the number of its browser text, counts the sessions per text and rewrites
// the file. Sessions passed over keep their number. False (and a message) when the file could
// not be written. The caller runs it only for scans with paid-click traffic.
// threads: how many threads the sessions may be read on. replaceBeside, when given, takes the
// file's replacement (its failure is then told where it is joined, and the call returns true).
bool NumberSessionsByKey(PaidClickSessions& sessions, bool hasGlobalFilters,
                         const std::filesystem::path& file, int threads = 1,
                         const WorkFileReplaceBeside& replaceBeside = {});

} // namespace quarn
