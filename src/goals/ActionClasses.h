// The goal classes that judge one hit at a time (every type but 9, the zone goal, and 50,
// the combined goal), and the operating-system names the OS goal knows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "goals/Action.h"

namespace quarn {

// Type 1: the hit's URL (or its path without the query) equals the target. Mode -1 derives
// from the target whether it names a page or a file; the rule is the same for both.
class ActionVisitPage : public ActionWithClone<ActionVisitPage> {
  public:
    static constexpr int kDeriveMode = -1;
    static constexpr int kPageMode = 0;
    static constexpr int kFileMode = 1;
    ActionVisitPage(std::string target, std::int32_t id, int mode = kDeriveMode);
    void Evaluate(const char* text = nullptr) override;
    int Mode() const { return mode_; }

  private:
    std::int8_t mode_; // beside the counts: a clone stays small
};

// Type 6: the session's first page hit came without a referrer ("-" or empty).
class ActionBookmark : public ActionWithClone<ActionBookmark> {
  public:
    explicit ActionBookmark(std::int32_t id);
    void Evaluate(const char* text = nullptr) override;

  protected:
    void ResetCounts() override;

  private:
    bool firstPageSeen_ = false;
};

// Type 8: the hit carries an authenticated user (not empty, not "-").
class ActionRegisterUser : public ActionWithClone<ActionRegisterUser> {
  public:
    explicit ActionRegisterUser(std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
};

// Type 10: the hit's URL begins with the target, byte for byte.
class ActionVisitDirectory : public ActionWithClone<ActionVisitDirectory> {
  public:
    ActionVisitDirectory(std::string target, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
};

// Types 11 (pages) and 12 (kilobytes): reached when the session's count satisfies the
// operator ("=", "<", ">") and the target number.
class ActionVisitXNbPages : public ActionWithClone<ActionVisitXNbPages> {
  public:
    ActionVisitXNbPages(std::string op, std::int32_t type, double target, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
    std::int32_t GetResult() const override;
    bool CompareCount(double count) const;
    // The target number as text ("12", "1.5").
    std::string GetTargetText() const;
    double TargetValue() const;
    std::int32_t PageCount() const { return pages_; }
    double Kilobytes() const { return kilobytes_; }

  protected:
    void ResetCounts() override;

  private:
    std::int32_t pages_ = 0;
    double kilobytes_ = 0;
};

// Type 13: a POST whose referring page equals the target or, on the site, begins with it.
// In replays the referring text is the key the combined goal hands on.
class ActionPostPage : public ActionWithClone<ActionPostPage> {
  public:
    ActionPostPage(std::string target, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
    bool MatchesReferrer(std::string_view referrer) const;
};

// Type 14: the hit's referrer contains the search pattern of the engine (its name is the
// text parameter). An empty pattern (no such engine) is never reached.
class ActionMatchEngine : public ActionWithClone<ActionMatchEngine> {
  public:
    ActionMatchEngine(std::string pattern, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
};

// Type 15: a POST on the target URL.
class ActionPostToPage : public ActionWithClone<ActionPostToPage> {
  public:
    ActionPostToPage(std::string target, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
};

// Type 17: the visitor comes back within the target's number of days. Hits do not decide
// it: a start value handed in through PropagateStart does (reached while it is not -1); the
// report counts look across sessions (ActionResult).
class ActionComingBack : public ActionWithClone<ActionComingBack> {
  public:
    ActionComingBack(std::string target, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
    std::int32_t GetResult() const override;
    // Keeps the smallest start value other than -1.
    void PropagateStart(std::int32_t start);
    std::int32_t Start() const { return start_; }
    std::int32_t Days() const;

  protected:
    void ResetCounts() override;

  private:
    std::int32_t start_ = -1;
};

// Type 18: the hit carries the identity cookie.
class ActionAcceptCookies : public ActionWithClone<ActionAcceptCookies> {
  public:
    explicit ActionAcceptCookies(std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
};

// Type 19: the operating system read from the hit's user agent is the target's.
class ActionMatchOS : public ActionWithClone<ActionMatchOS> {
  public:
    ActionMatchOS(std::string osName, std::int32_t type, std::int32_t id);
    void Evaluate(const char* text = nullptr) override;
    // 1..16 for the target name, 0 when unknown.
    std::int32_t GetOSCode() const;
};

// The code of an operating-system name (whole name, case-sensitive): "Windows 7" 1 ...
// "Windows 8" 16; 0 for any other name.
std::int32_t OperatingSystemCode(std::string_view name);
// The name of operating-system code 1..16, empty otherwise.
std::string_view OperatingSystemName(std::int32_t code);
// The operating system a user agent names, by the scan's rules for a project with an
// operating-system goal; empty when none is recognised.
std::string_view OperatingSystemOfAgent(std::string_view agent);

// The leading decimal number of a text, read as a signed 32-bit value (0 when none).
std::int32_t LeadingDecimal(std::string_view text);

} // namespace quarn
