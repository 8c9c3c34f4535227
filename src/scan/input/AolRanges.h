// The listed proxy ranges of the large dial-up provider: tells whether a client address is
// one of its proxies. Built from the `ip` texts of the program-wide AOLRange table.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

class AolRanges {
  public:
    // Each text: "A.B.C1[...] A2.B2.C2[...]"; only digits count inside the parts.
    void Build(const std::vector<std::string>& ranges);
    // True when the dotted address lies in a listed range. The first two characters reject
    // most addresses before any map is searched.
    bool Contains(std::string_view address) const;

  private:
    struct FirstDigit {
        char first;
        std::string seconds;
    };
    std::vector<FirstDigit> firstDigits_;
    std::multimap<std::string, std::string, std::less<>> pairs_;
    // Every third-part range of an "A.B" key: a provider lists several blocks within one A.B.
    std::map<std::string, std::vector<std::pair<long, long>>, std::less<>> thirdParts_;
};

} // namespace quarn
