// What the in-memory tables, goals and filters read of the log record being scanned. The log
// reader implements it; the scan keeps one pointer to its current reader and every table
// holds the address of that pointer, so replacing the reader reaches all of them at once.
#pragma once

#include <string>

namespace quarn {

class LogFieldSource {
  public:
    virtual ~LogFieldSource() = default;
    // The text of one field of the current record, by field-type id; false when the
    // record has no such field.
    virtual bool GetFieldValue(int fieldTypeId, std::string& out) const = 0;
};

using CurrentReaderRef = LogFieldSource* const*;

} // namespace quarn
