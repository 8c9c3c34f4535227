#include "goals/ActionClasses.h"

#include <array>
#include <cstdio>

#include "platform/AsciiText.h"
#include "scan/input/DataLog.h"
#include "util/FileTypeClassifier.h"

namespace quarn {

namespace {

bool UrlMatches(std::string_view url, std::string_view target) {
    return !target.empty() && (url == target || UrlPath(url) == target);
}

bool HasIdentityText(std::string_view text) { return !text.empty() && text != "-"; }

using PageCountDefinition = ActionDefinitionWith<double>;        // the target number
using ComingBackDefinition = ActionDefinitionWith<std::int32_t>; // the days

std::unique_ptr<Action::Definition> MakeComingBackDefinition(std::string target, std::int32_t id) {
    const std::int32_t days = CAtoi(target);
    return std::make_unique<ComingBackDefinition>(kActionComingBack, id, std::move(target), days);
}

// The operating system of the last user agent this thread read. Every OS goal of every session
// reads the agent of the same hit, so one thread-wide entry answers them all without each clone
// keeping a copy of the agent text.
struct AgentSystem {
    std::string agent;
    std::string_view system; // one of the static names OperatingSystemOfAgent returns
    bool known = false;
};

std::string_view SystemOfAgentCached(const std::string& agent) {
    thread_local AgentSystem last;
    if (!last.known || agent != last.agent) {
        last.agent = agent;
        last.system = OperatingSystemOfAgent(last.agent);
        last.known = true;
    }
    return last.system;
}

constexpr std::array<std::string_view, 16> kOsNames = {"Windows 7",
                                                       "Vista",
                                                       "Windows XP x64 Edition",
                                                       "Windows XP",
                                                       "Windows 2000 SP1",
                                                       "Windows 2000",
                                                       "Windows NT",
                                                       "Windows 98",
                                                       "Linux",
                                                       "Macintosh",
                                                       "iPhone",
                                                       "SymbianOS",
                                                       "FreeBSD",
                                                       "J2ME/MIDP",
                                                       "BlackBerry",
                                                       "Windows 8"};

} // namespace

std::int32_t LeadingDecimal(std::string_view text) { return CAtoi(text); }

// ---- 1 --------------------------------------------------------------------------------------

ActionVisitPage::ActionVisitPage(std::string target, std::int32_t id, int mode)
    : ActionWithClone(kActionVisitPage, id, std::move(target)), mode_(static_cast<std::int8_t>(mode)) {
    if (mode == kDeriveMode) {
        bool isResource = false, isPage = false, isFile = false;
        TheFileTypeClassifier().ClassifyUrl(Target(), isResource, isPage, isFile);
        mode_ = static_cast<std::int8_t>(isPage ? kPageMode : kFileMode);
    }
}

void ActionVisitPage::Evaluate(const char* text) {
    if (text != nullptr) {
        if (UrlMatches(text, Target())) ++matchCount_;
        return;
    }
    if (const LogHit* hit = CurrentHit(); hit != nullptr && UrlMatches(hit->url, Target())) ++matchCount_;
}

// ---- 6 --------------------------------------------------------------------------------------

ActionBookmark::ActionBookmark(std::int32_t id) : ActionWithClone(kActionBookmark, id) {}

void ActionBookmark::ResetCounts() {
    Action::ResetCounts();
    firstPageSeen_ = false;
}

void ActionBookmark::Evaluate(const char* text) {
    if (text != nullptr || firstPageSeen_) return; // a replay carries no referrer
    const LogHit* hit = CurrentHit();
    if (hit == nullptr || hit->hitKind != static_cast<int>(HitKind::Page)) return;
    firstPageSeen_ = true;
    if (!HasIdentityText(hit->referrer)) ++matchCount_;
}

// ---- 8 --------------------------------------------------------------------------------------

ActionRegisterUser::ActionRegisterUser(std::int32_t id) : ActionWithClone(kActionRegisterUser, id) {}

void ActionRegisterUser::Evaluate(const char* text) {
    if (text != nullptr) return;
    if (const LogHit* hit = CurrentHit(); hit != nullptr && HasIdentityText(hit->userName)) ++matchCount_;
}

// ---- 10 -------------------------------------------------------------------------------------

ActionVisitDirectory::ActionVisitDirectory(std::string target, std::int32_t id)
    : ActionWithClone(kActionVisitDirectory, id, std::move(target)) {}

void ActionVisitDirectory::Evaluate(const char* text) {
    std::string_view url;
    if (text != nullptr) {
        url = text;
    } else if (const LogHit* hit = CurrentHit()) {
        url = hit->url;
    } else {
        return;
    }
    if (!Target().empty() && url.substr(0, Target().size()) == Target()) ++matchCount_;
}

// ---- 11 and 12 -----------------------------------------------------------------------------

ActionVisitXNbPages::ActionVisitXNbPages(std::string op, std::int32_t type, double target, std::int32_t id)
    : ActionWithClone(std::make_unique<PageCountDefinition>(
          type == kActionVisitXKilobytes ? kActionVisitXKilobytes : kActionVisitXNbPages, id, std::string(),
          target)) {
    SetOperator(std::move(op));
}

double ActionVisitXNbPages::TargetValue() const {
    return static_cast<const PageCountDefinition&>(SharedDefinition()).settings;
}

void ActionVisitXNbPages::ResetCounts() {
    Action::ResetCounts();
    pages_ = 0;
    kilobytes_ = 0;
}

void ActionVisitXNbPages::Evaluate(const char* text) {
    if (text != nullptr) {
        ++pages_; // a replay presents the session's pages by name
        return;
    }
    const LogHit* hit = CurrentHit();
    if (hit == nullptr) return;
    if (hit->hitKind == static_cast<int>(HitKind::Page)) ++pages_;
    kilobytes_ += static_cast<double>(SaturatedByteCount(hit->bytesSent)) / 1000.0;
}

bool ActionVisitXNbPages::CompareCount(double count) const {
    const std::string& op = Operator();
    const double value = TargetValue();
    if (op == "=") return count == value;
    if (op == "<") return count < value;
    if (op == ">") return count > value;
    return false;
}

std::int32_t ActionVisitXNbPages::GetResult() const {
    const double count = Type() == kActionVisitXKilobytes ? kilobytes_ : static_cast<double>(pages_);
    return CompareCount(count) ? 1 : 0;
}

std::string ActionVisitXNbPages::GetTargetText() const {
    const double value = TargetValue();
    char buf[64];
    if (Type() == kActionVisitXNbPages)
        std::snprintf(buf, sizeof buf, "%.0f", value);
    else
        std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

// ---- 13 -------------------------------------------------------------------------------------

ActionPostPage::ActionPostPage(std::string target, std::int32_t id)
    : ActionWithClone(kActionPostPage, id, std::move(target)) {}

bool ActionPostPage::MatchesReferrer(std::string_view referrer) const {
    if (Target().empty() || referrer.empty()) return false;
    if (referrer == Target()) return true;
    const std::string_view path = ReferrerPath(referrer);
    return path.substr(0, Target().size()) == Target();
}

void ActionPostPage::Evaluate(const char* text) {
    if (text != nullptr) {
        if (replayPost_ && MatchesReferrer(replayKey_.View())) ++matchCount_;
        return;
    }
    if (const LogHit* hit = CurrentHit(); hit != nullptr && hit->post && MatchesReferrer(hit->referrer))
        ++matchCount_;
}

// ---- 14 -------------------------------------------------------------------------------------

ActionMatchEngine::ActionMatchEngine(std::string pattern, std::int32_t id)
    : ActionWithClone(kActionMatchEngine, id, std::move(pattern)) {}

void ActionMatchEngine::Evaluate(const char* text) {
    if (text != nullptr || Target().empty()) return;
    if (const LogHit* hit = CurrentHit(); hit != nullptr && hit->referrer.find(Target()) != std::string::npos)
        ++matchCount_;
}

// ---- 15 -------------------------------------------------------------------------------------

ActionPostToPage::ActionPostToPage(std::string target, std::int32_t id)
    : ActionWithClone(kActionPostToPage, id, std::move(target)) {}

void ActionPostToPage::Evaluate(const char* text) {
    if (text != nullptr) {
        if (replayPost_ && UrlMatches(text, Target())) ++matchCount_;
        return;
    }
    if (const LogHit* hit = CurrentHit(); hit != nullptr && hit->post && UrlMatches(hit->url, Target()))
        ++matchCount_;
}

// ---- 17 -------------------------------------------------------------------------------------

ActionComingBack::ActionComingBack(std::string target, std::int32_t id)
    : ActionWithClone(MakeComingBackDefinition(std::move(target), id)) {}

std::int32_t ActionComingBack::Days() const {
    return static_cast<const ComingBackDefinition&>(SharedDefinition()).settings;
}

void ActionComingBack::ResetCounts() {
    Action::ResetCounts();
    start_ = -1;
}

void ActionComingBack::Evaluate(const char*) {}

std::int32_t ActionComingBack::GetResult() const { return start_ != -1 ? 1 : 0; }

void ActionComingBack::PropagateStart(std::int32_t start) {
    if (start == -1) return;
    if (start_ == -1 || start < start_) start_ = start;
}

// ---- 18 -------------------------------------------------------------------------------------

ActionAcceptCookies::ActionAcceptCookies(std::int32_t id) : ActionWithClone(kActionAcceptCookies, id) {}

void ActionAcceptCookies::Evaluate(const char* text) {
    if (text != nullptr) return;
    if (const LogHit* hit = CurrentHit(); hit != nullptr && HasIdentityText(hit->identityCookie))
        ++matchCount_;
}

// ---- 19 -------------------------------------------------------------------------------------

ActionMatchOS::ActionMatchOS(std::string osName, std::int32_t, std::int32_t id)
    : ActionWithClone(kActionMatchOS, id, std::move(osName)) {}

std::int32_t ActionMatchOS::GetOSCode() const { return OperatingSystemCode(Target()); }

void ActionMatchOS::Evaluate(const char* text) {
    if (text != nullptr) return;
    const LogHit* hit = CurrentHit();
    if (hit == nullptr) return;
    const std::string_view os = SystemOfAgentCached(hit->userAgent);
    if (!os.empty() && os == Target()) ++matchCount_;
}

std::int32_t OperatingSystemCode(std::string_view name) {
    for (size_t i = 0; i < kOsNames.size(); ++i)
        if (kOsNames[i] == name) return static_cast<std::int32_t>(i + 1);
    return 0;
}

std::string_view OperatingSystemName(std::int32_t code) {
    if (code < 1 || code > static_cast<std::int32_t>(kOsNames.size())) return {};
    return kOsNames[static_cast<size_t>(code - 1)];
}

std::string_view OperatingSystemOfAgent(std::string_view agent) {
    constexpr std::string_view kNt = "Windows NT ";
    if (const size_t at = agent.find(kNt); at != std::string_view::npos) {
        std::string_view version = agent.substr(at + kNt.size());
        version = version.substr(0, version.find(';'));
        if (version == "7.0" || version == "6.2") return "Windows 8";
        if (version == "6.1") return "Windows 7";
        if (version == "6.0") return "Vista";
        if (version == "5.2") return "Windows XP x64 Edition";
        if (version == "5.1") return "Windows XP";
        if (version == "5.01") return "Windows 2000 SP1";
        if (version == "5.0") return "Windows 2000";
        if (version == "4.0") return "Windows NT";
        return {};
    }
    struct Probe {
        std::string_view substring, name;
    };
    static constexpr Probe kProbes[] = {{"Linux", "Linux"},         {"Macintosh", "Macintosh"},
                                        {"iPhone", "iPhone"},       {"SymbianOS", "SymbianOS"},
                                        {"FreeBSD", "FreeBSD"},     {"Windows 98 ", "Windows 98"},
                                        {"J2ME/MIDP", "J2ME/MIDP"}, {"BlackBerry", "BlackBerry"}};
    for (const Probe& p : kProbes)
        if (agent.find(p.substring) != std::string_view::npos) return p.name;
    return {};
}

} // namespace quarn
