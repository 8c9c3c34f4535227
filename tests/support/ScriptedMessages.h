// A message sink for tests: records every message and answers from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Messages.h"

namespace quarn::test {

class ScriptedMessages final : public MessageSink {
  public:
    struct Shown {
        std::string text;
        std::string caption;
        MsgIcon icon;
        MsgButtons buttons;
    };

    // Installs itself for its lifetime.
    ScriptedMessages();
    ~ScriptedMessages() override;

    // The next questions get these answers in order; without one, the first button's answer.
    void Answer(MsgAnswer a) { answers_.push_back(a); }

    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                   MsgButtons buttons) override;

    const std::vector<Shown>& shown() const { return shown_; }
    bool Saw(const std::string& substring) const;
    void Clear() { shown_.clear(); }

  private:
    MessageSink* previous_;
    std::deque<MsgAnswer> answers_;
    std::vector<Shown> shown_;
};

} // namespace quarn::test
