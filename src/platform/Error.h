// The one error type below the result-code interfaces: it carries the message text.
#pragma once

#include <stdexcept>
#include <string>

namespace quarn {

class QuarnError : public std::runtime_error {
  public:
    explicit QuarnError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace quarn
