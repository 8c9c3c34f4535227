// Message boxes for the core's message interface; a worker thread's question waits for the
// user's answer on the GUI thread.
#pragma once

#include "platform/Messages.h"

namespace quarn {

class QtMessageSink final : public MessageSink {
  public:
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                   MsgButtons buttons) override;
};

} // namespace quarn
