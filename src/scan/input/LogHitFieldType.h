// Field-type ids by which tables, goals and filters ask the log reader for a field of the
// current record (DataLog::GetFieldValue). Ids outside 1-16, and 2 and 15, give nothing.
#pragma once

namespace quarn {

enum LogHitFieldType : int {
    kHitHour = 1,            // hour of the record, 0-23 (integer)
    kHitNothing2 = 2,        // gives nothing
    kHitBytesSent = 3,       // bytes sent (integer)
    kHitClientAddress = 4,   // client address as written in the log (text)
    kHitTime = 5,            // the record's calendar time in seconds (integer)
    kHitOne6 = 6,            // 1, one hit (integer)
    kHitAgentFirstWord = 7,  // user agent up to its first space (text)
    kHitUserAgent = 8,       // user agent (text)
    kHitOne9 = 9,            // 1 (integer)
    kHitOne10 = 10,          // 1 (integer)
    kHitPagePath = 11,       // page path; empty when the hit is not a page (text)
    kHitIsPage = 12,         // 1 for a page, else 0 (integer)
    kHitVisitNumber = 13,    // visit number of the record (integer)
    kHitClientAndAgent = 14, // client address immediately followed by the user agent (text)
    kHitNothing15 = 15,      // gives nothing
    kHitUrl = 16,            // the URL (text)
};

// True when the id gives an integer, false when it gives a text or nothing.
constexpr bool IsIntegerHitField(int id) {
    return id == kHitHour || id == kHitBytesSent || id == kHitTime || id == kHitOne6 || id == kHitOne9 ||
           id == kHitOne10 || id == kHitIsPage || id == kHitVisitNumber;
}
constexpr bool IsTextHitField(int id) {
    return id == kHitClientAddress || id == kHitAgentFirstWord || id == kHitUserAgent || id == kHitPagePath ||
           id == kHitClientAndAgent || id == kHitUrl;
}

} // namespace quarn
