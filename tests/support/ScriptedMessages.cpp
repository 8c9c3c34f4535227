#include "ScriptedMessages.h"

namespace quarn::test {

ScriptedMessages::ScriptedMessages() : previous_(SetMessageSink(this)) {}
ScriptedMessages::~ScriptedMessages() { SetMessageSink(previous_); }

MsgAnswer ScriptedMessages::Show(const std::string& text, const std::string& caption, MsgIcon icon,
                                 MsgButtons buttons) {
    shown_.push_back({text, caption, icon, buttons});
    if (!answers_.empty()) {
        const MsgAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Yes;
    case MsgButtons::RetryCancel:
        return MsgAnswer::Retry;
    }
    return MsgAnswer::Ok;
}

bool ScriptedMessages::Saw(const std::string& substring) const {
    for (const auto& s : shown_)
        if (s.text.find(substring) != std::string::npos) return true;
    return false;
}

} // namespace quarn::test
