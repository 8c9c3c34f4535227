// The goal counts of one report row: per goal column the conversions, the denominator and
// the rate in percent (-1.0 while the denominator is 0).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarn {

class Action;
class ActionCombineActions;
class AuthUsersManager;
class CookieManager;

// What the counts need to know of a visitor session to look across its visits. The caller
// fills it from its session entry; the texts must live until AddAction returns.
struct GoalSessionInfo {
    std::string_view identityCookie; // empty or "-" when none
    std::string_view userName;       // empty or "-" when none
    std::int32_t firstHitTime = -1;  // calendar seconds, -1 unknown
};

// A "coming back" visit lies in [first hit + kComingBackMinimumGap, first hit + days x 86400].
inline constexpr std::int32_t kComingBackMinimumGap = 1740;

class ActionResult {
  public:
    explicit ActionResult(int columns);
    virtual ~ActionResult();

    // The run's identity managers (not owned; either may be null); they answer whether a
    // visitor came back for goals of type 17.
    void SetManagers(const CookieManager* cookies, const AuthUsersManager* users);

    // Counts one conversion in column i when the clone is satisfied.
    void AddAction(int i, const Action& clone, const GoalSessionInfo* session = nullptr);
    // Stores the denominator; when it is not 0 the rate becomes conversions / count x 100.
    void SetDenominator(int i, std::int32_t count);
    double GetRate(int i) const;              // -1.0 while the denominator is 0
    std::int32_t GetConversions(int i) const; // 0 for a column that does not exist
    std::int32_t GetDenominator(int i) const;
    int ColumnCount() const { return static_cast<int>(columns_.size()); }

    // GetResult() >= 1; type 17, and combined goals with type-17 members, also when the
    // visitor came back within the member's days (through the identity managers).
    bool IsSatisfied(const Action& clone, const GoalSessionInfo* session) const;
    // True when the session's visitor has a visit in [first hit + 1740, first hit + days x
    // 86400]: by its identity cookie when it has one, else by its user name.
    bool CameBackWithin(const GoalSessionInfo& session, std::int32_t days) const;

  private:
    struct Column {
        double rate = -1.0;
        std::int32_t conversions = 0;
        std::int32_t denominator = 0;
    };

    std::vector<Column> columns_;
    const CookieManager* cookies_ = nullptr;
    const AuthUsersManager* users_ = nullptr;
};

} // namespace quarn
