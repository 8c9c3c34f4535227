// Abstract base of the in-memory string fields of the scan tables. It holds no data: a scan
// makes one field per session, and what is the same for all of them lives apart, once.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

class Field {
  public:
    virtual ~Field() = default;

    virtual void ReadValue() = 0;
    virtual Field* CreateChild() = 0;
    virtual std::string_view GetValue() const = 0;
    virtual std::string GetValueText() const = 0;
    virtual void TakeText(const std::string& text) = 0;
    virtual void TakeValue(long value) = 0;
    virtual void TakeOtherText(const std::string&) {}
    virtual void TakeOtherValue(long value) = 0;
    virtual const std::string& Name() const = 0;
};

} // namespace quarn
