// One column of a report definition: field code, caption and the two percentage flags.
#pragma once

#include <string>

namespace quarn {

class FieldReportsDefinition {
  public:
    FieldReportsDefinition() = default;
    FieldReportsDefinition(int code, std::string cap, bool vert = false, bool horiz = false)
        : fieldCode(code), caption(std::move(cap)), percentVert(vert), percentHoriz(horiz) {}
    virtual ~FieldReportsDefinition() = default;

    int fieldCode = -1; // ReportFieldCode; -1 for a column without a field
    std::string caption;
    bool percentVert = false;  // "PERCENT_VERT": share of the column total
    bool percentHoriz = false; // "PERCENT_HORIZ": share of the row total
};

} // namespace quarn
