// Abstract base of the address classifiers (country, zone and predefined-zone managers).
#pragma once

namespace quarn {

class TableRegrouper {
  public:
    explicit TableRegrouper(void* context = nullptr) : context_(context) {}
    virtual ~TableRegrouper() = default;
    virtual long Classify() = 0;
    virtual void SetContext(void* context) { context_ = context; }
    void* Context() const { return context_; }

  protected:
    void* context_;
};

} // namespace quarn
