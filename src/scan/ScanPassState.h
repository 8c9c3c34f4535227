// The state that links the passes of one analysis run, and the scan-wide values one pass sets
// for the later steps of the same pass. Process-wide: one scan runs at a time.
#pragma once

#include <cstdint>

namespace quarn {

struct ScanPassState {
    bool moreFiles = false;   // the pass stopped before the end of the list: scan again
    bool periodEnded = false; // a monthly pass met a record after its month
    // Byte counts are 64-bit so that a file above 4 GiB is split and resumed like any other.
    std::uint64_t halfLimit = 0;    // not 0: the current file is read only up to this many bytes
    std::uint64_t stopOffset = 0;   // not 0: bytes of the half-read file the previous pass processed
    std::uint64_t earlierBytes = 0; // bytes of the files finished in this run before the current one
};

ScanPassState& TheScanPassState();

struct ScanValues {
    std::int32_t lastRecordTime = 0;
    std::int32_t proxyHits = 0;
    std::int64_t linesRead = 0; // lines of this pass, the parser's extra lines included
    std::int64_t recordsStored = 0;
    bool w3cSample = false;
    bool filtersPresent = false;
    bool paidClickFlag = false; // "adwords_usrs" held data at the start
    bool keepErrorHits = false;
    bool robotsTxtRequested = false;
    double proxyRatio = 0.0; // proxy hits / lines read
    std::int64_t pageTotal = 0;
    std::int64_t resourceTotal = 0;
    std::int32_t firstRecordTime = -1; // of the run
};

ScanValues& TheScanValues();

} // namespace quarn
