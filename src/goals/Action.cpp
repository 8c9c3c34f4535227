#include "goals/Action.h"

#include "scan/input/DataLog.h"

namespace quarn {

Action::Action(std::int32_t type, std::int32_t id, std::string target)
    : type_(type), id_(id), target_(std::move(target)) {}

Action::~Action() = default;

std::int32_t Action::GetResult() const { return matchCount_; }

void Action::SetContext(DataLog* const* current) { context_ = current; }

void Action::ResetCounts() {
    matchCount_ = 0;
    ClearReplayHit();
}

const LogHit* Action::CurrentHit() const {
    if (context_ == nullptr || *context_ == nullptr) return nullptr;
    return &(*context_)->Hit();
}

std::string_view UrlPath(std::string_view url) {
    const size_t q = url.find('?');
    return q == std::string_view::npos ? url : url.substr(0, q);
}

std::string_view ReferrerPath(std::string_view referrer) {
    const size_t scheme = referrer.find("://");
    if (scheme == std::string_view::npos) return referrer;
    const size_t slash = referrer.find('/', scheme + 3);
    if (slash == std::string_view::npos) return std::string_view("/");
    return referrer.substr(slash);
}

} // namespace quarn
