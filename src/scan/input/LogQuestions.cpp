#include "scan/input/LogQuestions.h"

#include "platform/Messages.h"

namespace quarn {

std::pair<int, int> DateOrderChoices(int mode) {
    switch (mode) {
    case 16:
        return {32, 64};
    case 128:
        return {4, 8};
    case 256:
        return {512, 1024};
    default:
        return {-1, -1};
    }
}

const char* DateOrderCaption(int code) {
    switch (code) {
    case 32:
        return "MM/DD/YYYY";
    case 64:
        return "DD/MM/YYYY";
    case 4:
        return "YYYY/DD/MM";
    case 8:
        return "YYYY/MM/DD";
    case 512:
        return "MM/DD/YY";
    case 1024:
        return "DD/MM/YY";
    default:
        return "";
    }
}

namespace {

class MessageQuestions final : public LogQuestions {
  public:
    int AskDateOrder(std::string_view line, int mode, int /*preselected*/) override {
        auto [first, second] = DateOrderChoices(mode);
        if (first < 0) return -1;
        std::string text = "Please, tell me which date format is in the log:\n\nYour Log:\n";
        text.append(line);
        text += "\n\nYes: ";
        text += DateOrderCaption(first);
        text += "\nNo: ";
        text += DateOrderCaption(second);
        MsgAnswer a = Messages().Show(text, "Log Format", MsgIcon::Question, MsgButtons::YesNoCancel);
        if (a == MsgAnswer::Yes) return first;
        if (a == MsgAnswer::No) return second;
        return -1;
    }
    int AskCumulDateConflict(const std::string& lastProcessed) override {
        std::string text = "Yes: Discard lines for dates older than " + lastProcessed +
                           ":\nNo: Insert all records from your log";
        MsgAnswer a = Messages().Show(text, "Cumulative Project - Conflict", MsgIcon::Question,
                                      MsgButtons::YesNoCancel);
        if (a == MsgAnswer::Yes) return 0;
        if (a == MsgAnswer::No) return 1;
        return -1;
    }
};

} // namespace

LogQuestions& MessageLogQuestions() {
    static MessageQuestions q;
    return q;
}

} // namespace quarn
