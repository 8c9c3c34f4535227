// The behavioural robots of a scan pass, grouped for the spider-range proposals: "p_robots"
// groups them by the network of their IPv4 address (address >> 8), "p_robots2" by their user
// agent without blanks; one line per group, "key {(visit,address)...}".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

inline constexpr const char* kRobotsFileName = "p_robots";
inline constexpr const char* kRobotsAgentFileName = "p_robots2";

// One session of the pass as the detection sees it.
struct RobotCandidate {
    std::int32_t visitNumber = 0; // the session number of the click-path store
    std::string clientAddress;
    std::string userAgent;
    bool spider = false; // known or detected spider: not a behavioural robot
    bool robotByBehaviour = false;
};

class RobotDetection {
  public:
    // Groups the robots among the candidates and rewrites both files in folder (the folder of
    // the click-path store). A file that cannot be written is reported by Written().
    RobotDetection(const std::vector<RobotCandidate>& sessions, const std::filesystem::path& folder);

    bool Written() const { return written_; }
    std::size_t RobotCount() const { return robots_; }

  private:
    bool written_ = true;
    std::size_t robots_ = 0;
};

} // namespace quarn
