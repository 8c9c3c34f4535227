#include "goals/Action.h"

#include "scan/input/DataLog.h"

namespace quarn {

// ---- definition ---------------------------------------------------------------------------

Action::Definition::Definition(std::int32_t type_, std::int32_t id_, std::string target_)
    : type(type_), id(id_), target(std::move(target_)) {}

// A copy has no owners yet, whatever the original has.
Action::Definition::Definition(const Definition& other)
    : type(other.type), id(other.id), target(other.target), op(other.op), textParameter(other.textParameter),
      optionKey(other.optionKey), optionFlag(other.optionFlag), requiredMatches(other.requiredMatches),
      inReport(other.inReport) {}

Action::Definition::~Definition() = default;

std::unique_ptr<Action::Definition> Action::Definition::Copy() const {
    return std::make_unique<Definition>(*this);
}

Action::DefinitionRef::DefinitionRef(std::unique_ptr<Definition> def) : def_(def.release()) {
    def_->owners_.fetch_add(1, std::memory_order_relaxed);
}

Action::DefinitionRef::DefinitionRef(const DefinitionRef& other) : def_(other.def_) {
    def_->owners_.fetch_add(1, std::memory_order_relaxed);
}

Action::DefinitionRef::~DefinitionRef() { Release(); }

void Action::DefinitionRef::Release() {
    if (def_->owners_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete def_;
}

void Action::DefinitionRef::Reset(std::unique_ptr<Definition> def) {
    Definition* next = def.release();
    next->owners_.fetch_add(1, std::memory_order_relaxed);
    Release();
    def_ = next;
}

// ---- goal ---------------------------------------------------------------------------------

Action::Action(std::int32_t type, std::int32_t id, std::string target)
    : def_(std::make_unique<Definition>(type, id, std::move(target))) {}

Action::Action(std::unique_ptr<Definition> definition) : def_(std::move(definition)) {}

Action::Action(const Action& other)
    : def_(other.def_), context_(other.context_), matchCount_(other.matchCount_) {}

Action::~Action() = default;

Action::Definition& Action::OwnDefinition() {
    if (def_.Shared()) def_.Reset(def_->Copy());
    return *def_;
}

std::int32_t Action::GetResult() const { return matchCount_ >= def_->requiredMatches ? matchCount_ : 0; }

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
