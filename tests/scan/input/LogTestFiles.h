// Builders of test logs (gzip, multi-member gzip, zip, UTF-16) and a flat record summary
// that lets one log read through different containers be compared record by record.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "scan/input/DataLog.h"

namespace quarn::test {

std::string ReadTestLog(const std::string& name); // a file of tests/data/logs
std::string WithCrLf(const std::string& lf);

// members > 1 writes the content split into that many concatenated gzip members.
void WriteGzip(const std::filesystem::path& path, const std::string& content, int members = 1);
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries);
// UTF-16 code units of text (UTF-8 in), little- or big-endian, with or without byte-order mark.
std::string Utf16Bytes(const std::u16string& text, bool bigEndian, bool bom);

// One record as "client|user|Y-M-D h:m:s|url|status|bytes|referrer|agent|cookie".
std::string RecordSummary(const LogHit& hit);
// Detects the format (the order given, -1 to detect) and summarises every record.
std::vector<std::string> ReadRecords(DataLog& log, int dateOrder = -1);

} // namespace quarn::test
