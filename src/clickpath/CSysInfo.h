// What the program knows of the machine it runs on: the system's name and version numbers and
// the memory figures the scan compares with what the next log needs.
#pragma once

#include <cstdint>
#include <string>

namespace quarn {

class CSysInfo {
  public:
    CSysInfo() = default;
    virtual ~CSysInfo() = default;

    // Reads the version; failed (and incomplete) only when the system cannot say what it is.
    void Init(bool& failed);
    // Parses a release text such as "6.1.0-13-amd64" into major, minor and build.
    bool ReadOsVersion();
    // Refreshes the memory figures (safe from the scan's worker; only the scan reads them).
    void GetMemoryStatus();

    bool ntFamily = true;
    std::uint32_t major = 0, minor = 0, build = 0;
    bool versionRead = false;
    bool incomplete = false;
    bool wow64 = false; // never: the program runs as a native process
    std::string systemName;
    std::uint32_t memoryLoad = 0; // percent of physical memory in use
    std::uint64_t totalPhys = 0, availPhys = 0;
};

// major.minor.build of a release text; the numbers that are missing stay 0. False when the
// text does not start with a digit.
bool ParseReleaseNumbers(const std::string& release, std::uint32_t& major, std::uint32_t& minor,
                         std::uint32_t& build);

} // namespace quarn
