// The working values of the paid-click recognition of one hit.
#pragma once

#include <string>

#include "scan/ClickPathSession.h"

namespace quarn {

struct ClickPathSession::PaidWork {
    bool adClick = false;     // the referrer's host window holds the ad-click path
    bool paid = false;        // the hit is a paid click
    bool otherSource = false; // recognised through the other search source
    bool pending = false;     // a PaidClickRecord is to be appended
    bool prepared = false;    // a record waits for a source site (display network, tag)
    bool social = false;
    std::string sourceSite;
    std::string keyword;
    std::string tagValue;
};

} // namespace quarn
