#include "platform/Messages.h"

#include <atomic>
#include <cstdio>

namespace quarn {
namespace {

class StderrSink final : public MessageSink {
  public:
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon,
                   MsgButtons buttons) override {
        std::fprintf(stderr, "[%s] %s\n", caption.empty() ? "Quarn" : caption.c_str(), text.c_str());
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        case MsgButtons::YesNoCancel:
        case MsgButtons::OkCancel:
        case MsgButtons::RetryCancel:
            return MsgAnswer::Cancel;
        }
        return MsgAnswer::Cancel;
    }
};

StderrSink g_stderrSink;
std::atomic<MessageSink*> g_sink{nullptr};
thread_local MessageCapture* t_capture = nullptr;

MsgAnswer CautiousAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    default:
        return MsgAnswer::Cancel;
    }
}

} // namespace

class CaptureAccess final : public MessageSink {
  public:
    MsgAnswer Show(const std::string& text, const std::string&, MsgIcon, MsgButtons buttons) override {
        if (t_capture) t_capture->texts_.push_back(text);
        return CautiousAnswer(buttons);
    }
};

namespace {
CaptureAccess g_captureSink;
} // namespace

MessageCapture::MessageCapture() : outer_(t_capture) { t_capture = this; }
MessageCapture::~MessageCapture() { t_capture = outer_; }

std::string MessageCapture::Joined() const {
    std::string out;
    for (const std::string& t : texts_) {
        if (!out.empty()) out += '\n';
        out += t;
    }
    return out;
}

MessageSink& Messages() {
    if (t_capture) return g_captureSink;
    MessageSink* s = g_sink.load();
    return s ? *s : g_stderrSink;
}

MessageSink* SetMessageSink(MessageSink* sink) { return g_sink.exchange(sink); }

void ShowMessage(const std::string& text, MsgIcon icon) {
    Messages().Show(text, "Quarn", icon, MsgButtons::Ok);
}

bool AskYesNo(const std::string& text, MsgIcon icon) {
    return Messages().Show(text, "Quarn", icon, MsgButtons::YesNo) == MsgAnswer::Yes;
}

} // namespace quarn
