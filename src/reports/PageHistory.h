// The page history files "pagesInbounds" and "pagesOutbounds": per page (ascending id) one
// record of its days inside a 29-day window, each day with its count and its ten strongest keys.
// Records are little-endian: length (this field included), page id, then day records of
// day, pair count (one byte), day count and the (key, count) pairs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "reports/GlobalReports.h"

namespace quarn {

inline constexpr char kPagesInboundsFileName[] = "pagesInbounds";
inline constexpr char kPagesOutboundsFileName[] = "pagesOutbounds";
// Days from 29 days before the reference day on are kept.
inline constexpr std::int32_t kPageHistoryWindow = 2505600;
inline constexpr std::int32_t kSecondsPerDay = 86400;
// A page record stays below this size: no day record or pair is started once the mark is used.
inline constexpr std::size_t kPageRecordLimit = 1500000;
inline constexpr std::size_t kPageRecordMark = 1499980;
inline constexpr int kMaxDayPairs = 10;
// Bit of an inbound key that names an outside referrer page instead of a page of the site.
inline constexpr std::uint32_t kOutsideReferrerKeyBit = 0x80000000u;

using PageDayMap = std::map<std::int32_t, PageDayCounts>;

// Adds the counts (sorted here, then emptied) to the history: each count adds one to its page
// and day and one to its key.
void AddPageDayKeys(std::vector<PageDayKey>& counts, PageHistory& history);

// The start of the day of a calendar time.
std::int32_t DayStartOf(std::int32_t time);
// The oldest day kept for a reference time (its day start minus 29 days).
std::int32_t PageHistoryCutoff(std::int32_t referenceTime);

// Adds the days of the stored file from cutoff on to the history: counts and key counts of a
// page and day present in both are summed; a stored page without a day inside the window is not
// added. A missing file adds nothing. Reading stops at the file's end and at each record's
// declared length; false when the file was damaged (what could be read is added).
bool MergePageHistoryFile(const std::filesystem::path& file, PageHistoryMap& history, std::int32_t cutoff);

// Merges the stored file with the history (which is left as it is) and writes the result to a
// file beside it, flushed to disk, for CommitReplacement to move in place: the stored file is
// left as it is. Empty (no file left) when it could not be written; damaged is set when the
// stored file was damaged. With threads, a large history's records are made in parts beside
// one another.
std::filesystem::path PreparePageHistoryFile(const std::filesystem::path& file, const PageHistory& history,
                                             std::int32_t referenceTime, bool* damaged = nullptr,
                                             int threads = 1);

// PreparePageHistoryFile, then the new file replaces the stored one, so a failure keeps the
// stored history whole. False when the new file could not be written or moved in place.
bool WritePageHistoryFile(const std::filesystem::path& file, const PageHistory& history,
                          std::int32_t referenceTime, bool* damaged = nullptr);
bool WritePageHistoryFile(const std::filesystem::path& file, const PageHistoryMap& history,
                          std::int32_t referenceTime, bool* damaged = nullptr);

// The days of the page record that starts at offset: days and keys met twice keep their first
// entry. Nothing is read from a missing or empty file or an offset past the last possible
// record; reading ends at the file's end and at the record's length (a cut day is dropped).
void LoadPageHistoryRecord(const std::filesystem::path& file, std::int64_t offset, PageDayMap& result);

// Where each page's record starts (page id -> offset), for LoadPageHistoryRecord.
std::map<std::int32_t, std::int64_t> IndexPageHistoryFile(const std::filesystem::path& file);

} // namespace quarn
