// The rows of one group of paid clicks in the duplicated-visitor sections (by address, by
// cookie) of the click-abuse report, in its text, CSV and HTML forms, with each row's mark.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ppc/ClickAbuseReference.h"
#include "ppc/PaidClickMaps.h"

namespace quarn {

// The three forms of a report section, appended to side by side (Windows-1252 as the sections
// write them; UTF-8 in a built report).
struct SectionTexts {
    std::string text;
    std::string csv;
    std::string html;
};

struct VisitRowContext {
    const SharedDialupRanges* shared = nullptr;        // null: no shared ranges
    const ProxyAddresses* proxies = nullptr;           // null: no known proxies
    std::function<std::string(std::int32_t)> pageName; // empty text for an unknown page
    bool cookieGrouped = false;                        // the cookie is the first identity column
    // Referrers keep up to 240 characters in the text form, whose percent-escaped UTF-8 is decoded.
    bool unicodeProject = false;
};

// True when three consecutive intervals of at least 60 s (the first may be 58) each stay
// within 2 s of the one before.
bool IsClickBot(const std::vector<ClickAbuseRecord>& clicks);

// Appends one row per click to each form, in UTF-8; log texts (Windows-1252) are escaped in
// HTML and quoted in CSV. True when a row carried the "[NC?]" mark.
bool WriteVisitRows(const std::vector<ClickAbuseRecord>& clicks, const VisitRowContext& context,
                    SectionTexts& out);

} // namespace quarn
