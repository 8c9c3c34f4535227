// Abstract base of the in-memory string fields of the scan tables.
#pragma once

#include <string>

namespace quarn {

class Field {
  public:
    Field(std::string name, std::string value) : value_(std::move(value)), name_(std::move(name)) {}
    virtual ~Field() = default;

    virtual void ReadValue() = 0;
    virtual Field* CreateChild() = 0;
    virtual const std::string& GetValue() const = 0;
    virtual std::string GetValueText() const = 0;
    virtual void TakeText(const std::string& text) = 0;
    virtual void TakeValue(long value) = 0;
    virtual void SetOwner(void* owner) { owner_ = owner; }
    virtual void TakeOtherText(const std::string&) {}
    virtual void SetValue(const std::string& v) { value_ = v; }
    virtual void TakeOtherValue(long value) = 0;

    const std::string& Name() const { return name_; }
    void* Owner() const { return owner_; }

  protected:
    void* owner_ = nullptr;
    std::string value_;
    int number_ = 0;
    std::string name_;
};

} // namespace quarn
