// What a log reader takes from the document and the program-wide settings when it is built.
#pragma once

#include <string>
#include <vector>

namespace quarn {

class LogQuestions;

// Questions asked at most once per scan; the scan owns one and hands it to every reader.
struct ScanQuestionState {
    bool unknownMonthAsked = false;
    bool monthAbove11Shown = false;
    bool stopRequested = false; // the user answered No to the unknown-month question
};

struct LogReaderSettings {
    int hourOffset = 0;                         // program-wide `time_zone`: hours added to every record
    bool analyseSubDomains = false;             // project `sub_domain`
    std::string siteDomain;                     // process-wide site domain
    int specCookMode = 0;                       // `spec_cook_mode`: 0 none, 1/3 by separator, 2 by position
    std::string specCookField1;                 // separator text (1, 3) or start position (2)
    int specCookField2 = 0;                     // occurrence (1, 3) or length (2)
    bool alphanumCookie = false;                // project `alphanumCookie`: preset of the reader's flag
    std::vector<std::string> aolRanges;         // `ip` texts of the program-wide AOLRange table
    LogQuestions* questions = nullptr;          // nullptr: through the message interface
    ScanQuestionState* scanQuestions = nullptr; // nullptr: the reader keeps its own
    int parseThreads = 0; // threads that parse ahead in parallel; 0: chosen from the cores
};

} // namespace quarn
