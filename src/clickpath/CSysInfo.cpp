#include "clickpath/CSysInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/SystemMemory.h"

namespace quarn {

bool ParseReleaseNumbers(const std::string& release, std::uint32_t& major, std::uint32_t& minor,
                         std::uint32_t& build) {
    major = minor = build = 0;
    if (release.empty() || !std::isdigit(static_cast<unsigned char>(release[0]))) return false;
    std::uint32_t* parts[] = {&major, &minor, &build};
    std::size_t i = 0;
    for (std::uint32_t* part : parts) {
        if (i >= release.size() || !std::isdigit(static_cast<unsigned char>(release[i]))) break;
        std::uint64_t v = 0;
        while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
            v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(release[i++] - '0'), 0xffffffffu);
        }
        *part = static_cast<std::uint32_t>(v > 0xffffffffu ? 0xffffffffu : v);
        if (i < release.size() && release[i] == '.')
            ++i;
        else
            break;
    }
    return true;
}

bool CSysInfo::ReadOsVersion() {
    utsname name{};
    if (uname(&name) != 0) return false;
    systemName = name.sysname;
    versionRead = true;
    ParseReleaseNumbers(name.release, major, minor, build);
    return true;
}

void CSysInfo::Init(bool& failed) {
    failed = !ReadOsVersion();
    incomplete = failed;
    wow64 = false;
}

void CSysInfo::GetMemoryStatus() {
    totalPhys = TotalPhysicalMemory();
    availPhys = FreePhysicalMemory();
    memoryLoad = totalPhys == 0 ? 0 : static_cast<std::uint32_t>(100 - (availPhys * 100) / totalPhys);
}

} // namespace quarn
