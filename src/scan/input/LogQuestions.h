// The questions that opening logs asks the user: the date order of an ambiguous log and the
// conflict of a log with the dates a cumulative project already holds. The dialogs layer
// implements them with its dialogs; without one they go through platform/Messages.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quarn {

class LogQuestions {
  public:
    virtual ~LogQuestions() = default;
    // Date order of a log whose dates read both ways. mode 16 offers 32 "MM/DD/YYYY" and
    // 64 "DD/MM/YYYY"; mode 128 offers 4 "YYYY/DD/MM" and 8 "YYYY/MM/DD"; mode 256 offers
    // 512 "MM/DD/YY" and 1024 "DD/MM/YY". preselected is the code checked at first.
    // Returns the chosen code, or -1 when the user cancelled.
    virtual int AskDateOrder(std::string_view line, int mode, int preselected) = 0;
    // A log overlaps the dates of a cumulative project. lastProcessed is the stored last
    // processed time written "%d/%d/%d %d:%d:%d". Returns 0 "Discard lines for dates older
    // than ...", 1 "Insert all records from your log", -1 neither chosen.
    virtual int AskCumulDateConflict(const std::string& lastProcessed) = 0;
};

// The questions through the message interface (Yes/No/Cancel boxes).
LogQuestions& MessageLogQuestions();

// The two codes a date-order question offers, first and second button; {-1,-1} for a mode
// that is not a question.
std::pair<int, int> DateOrderChoices(int mode);
// The caption of a date-order code as the question shows it ("MM/DD/YYYY"...).
const char* DateOrderCaption(int code);

} // namespace quarn
