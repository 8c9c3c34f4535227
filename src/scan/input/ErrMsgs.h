// The reader's error texts by number: 0 "Can't open input file:", 1 the unknown-extension text.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace quarn {

class ErrMsgs {
  public:
    static ErrMsgs& Instance();
    // The text of a number; an unknown number gets (and keeps) an empty text.
    std::string GetMessage(int number);

  private:
    ErrMsgs();
    std::mutex mutex_;
    std::map<int, std::string> texts_;
};

} // namespace quarn
