// What selecting a report in the report tree sets: the caption text (title, analysed period,
// spider note) and the key-help flags of the report.
#pragma once

#include <string>
#include <string_view>

#include "config/GlobalReportsDefinition.h"
#include "reports/ResultReader.h"

namespace quarn {

class CDaoViewDoc;

// "DATE_LOG1" becomes first and "DATE_LOG2" last, each placeholder once; a "DATE_LOG" followed
// by neither digit stays as it is.
std::string ReplaceDatePlaceholders(std::string_view text, std::string_view first, std::string_view last);

// Whether the caption of the definition shows the period (its extra title names a placeholder).
bool CaptionNeedsPeriod(const GlobalReportsDefinition& definition);

// The caption of a report: two blanks, the short title, a blank, the extra title with its
// placeholders replaced, and the spider note of the report's spider setting ("NULL" texts
// are left out).
std::string BuildReportCaption(const GlobalReportsDefinition& definition, std::string_view first,
                               std::string_view last);

// The texts of a store's processed span as the caption shows them ("2011/3/7"; "-" when the
// store holds no span); false, both "-", when the store could not be read at all.
bool PeriodTexts(const ReadResult<DateSpan>& span, std::string& first, std::string& last);

// The key-help flags of the selected report from its first column; false when the report has
// no column (the flags then stay, except report 42's click-fraud flag).
bool SetSelectionFlags(CDaoViewDoc& doc, const GlobalReportsDefinition& definition);

} // namespace quarn
