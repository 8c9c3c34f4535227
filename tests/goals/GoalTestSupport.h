// Builders for goal tests: a reader holding one hit, filled field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/input/DataLog.h"
#include "scan/input/LogReaderSettings.h"
#include "util/FileTypeClassifier.h"

namespace quarn::test {

struct HitSpec {
    std::string url = "/index.html";
    std::string referrer = "-";
    std::string user = "-";
    std::string cookie;
    std::string agent;
    std::string address = "10.0.0.1";
    int kind = static_cast<int>(HitKind::Page);
    bool post = false;
    std::int64_t bytes = 0;
};

// One reader whose current hit the goals read through the context pointer.
class GoalReader {
  public:
    GoalReader() : log_(std::vector<std::string>{}, LogReaderSettings{}), current_(&log_) {}
    DataLog* const* Context() const { return &current_; }
    void Set(const HitSpec& h) {
        LogHit& hit = log_.MutableHit();
        hit.url = h.url;
        hit.referrer = h.referrer;
        hit.userName = h.user;
        hit.identityCookie = h.cookie;
        hit.userAgent = h.agent;
        hit.clientAddress = h.address;
        hit.ipv6 = h.address.find(':') != std::string::npos ? 1 : 0;
        hit.hitKind = h.kind;
        hit.post = h.post;
        hit.bytesSent = h.bytes;
    }

  private:
    DataLog log_;
    DataLog* current_;
};

} // namespace quarn::test
