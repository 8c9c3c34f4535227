// Traffic by calendar day (report 4, with a "Total" row), by hour of an average day (report 5)
// and by weekday (report 43), from the sessions of one scan pass.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "reports/ReportSessionView.h"

namespace quarn {

inline constexpr const char* kHourlyOrderMessage =
    "Error in your log file, some log entries are not in the chronological order. You should at least try to "
    "deactivate the report on hourly activity in Quarn if you want to use this log file";

// Advances a date (day 1-31, month 0-11) by one day; a year divisible by 4 has a 29 February.
void NextDay(int& day, int& month, int& year);

// The weekday (0 Sunday .. 6 Saturday) of a civil date (month 1-12), independent of any clock
// or time zone.
int CivilWeekday(int year, int month, int day);

// The days of the scan's range: the calendar time of the midnight that ends each day, the first
// day being that of the first record. Empty when the first date lies after the last one.
std::vector<std::int32_t> DayEnds(std::int32_t firstRecordTime, std::int32_t lastRecordTime);

ReportOutput BuildDailyReport(const ResultTable& table, const GlobalReportsDefinition& d,
                              const ReportRunInputs& in);
// Runs also for a definition that is off (then no rows); a range whose first date is after its
// last date cannot be averaged: the failure names the out-of-order log.
ReportOutput BuildHourlyReport(const ResultTable& table, const GlobalReportsDefinition& d,
                               const ReportRunInputs& in);
// The cells the merge of a cumulative project derives again from a row's summed counts
// ("SUMS_<id>"): the hourly averages over the days of the range; the average visit times of the
// daily and the countries rows (counts: the time sum and the timed visits).
void DeriveHourlyCells(const ResultTable& table, std::vector<unsigned char>& row,
                       const std::vector<double>& counts, std::int64_t days);
void DeriveAverageTimeCells(const ResultTable& table, std::vector<unsigned char>& row,
                            const std::vector<double>& counts, std::int64_t days);
ReportOutput BuildWeekdayReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                const ReportRunInputs& in);

} // namespace quarn
