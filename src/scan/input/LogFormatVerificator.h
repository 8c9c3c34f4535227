// Examines the first data line of a log: which tokens hold the client, the date, the time
// and the method, how the date is written, and whether the line is NCSA combined or W3C.
#pragma once

#include <string>
#include <string_view>

#include "scan/input/W3cColumnType.h"

namespace quarn {

class CLogFormatVerificator {
  public:
    virtual ~CLogFormatVerificator() = default;

    struct Flags {
        bool nonCombined = false;
        bool ncsa = false;
        bool separateDateTime = false;
        bool w3c = false;
        bool hostNameClient = false;
    };
    // 0 recognised, 2 recognised with the client field not placed, -1 not recognised.
    // columns: the reader's list; filled from the line when it is empty (no "#Fields:").
    int Verify(std::string line, Flags& flags, int& dateOrder, W3cColumnList& columns);

    static bool IsIp(std::string_view token);
    static bool IsTime(std::string_view token);
    // The DateOrderCode of a date token.
    static int DateCode(std::string_view token, int& slashes, int& dashes, bool& timeFollows);
};

} // namespace quarn
