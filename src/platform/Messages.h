// The one way core code shows a message or asks the user a question. The Qt application
// installs a sink that shows message boxes; tests install a scripted one.
#pragma once

#include <string>
#include <vector>

namespace quarn {

enum class MsgIcon { None, Information, Exclamation, Stop, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // text and caption are UTF-8. Blocks until the user answers; may be called from a worker.
    virtual MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                           MsgButtons buttons) = 0;
};

// The sink in force; without an installed one, messages go to stderr and every question
// gets its most cautious answer (Cancel or No).
MessageSink& Messages();
// Installs sink (not owned) and returns the previous one; nullptr restores the stderr sink.
MessageSink* SetMessageSink(MessageSink* sink);

// Shorthands for the common boxes.
void ShowMessage(const std::string& text, MsgIcon icon = MsgIcon::Exclamation);
bool AskYesNo(const std::string& text, MsgIcon icon = MsgIcon::Question);

// While one lives, every message and question of the constructing thread is kept here instead
// of reaching the sink (questions get their most cautious answer), so that code which answers
// with values can hand a deep layer's message back to its caller. Captures nest: the innermost
// one keeps the texts. Other threads are not affected.
class MessageCapture {
  public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<std::string>& Texts() const { return texts_; }
    // The texts joined by new lines; empty when none was shown.
    std::string Joined() const;

  private:
    friend class CaptureAccess;
    std::vector<std::string> texts_;
    MessageCapture* outer_ = nullptr;
};

} // namespace quarn
