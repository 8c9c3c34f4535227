#include "platform/SystemMemory.h"

#include <cstdio>
#include <cstring>

namespace quarn {
namespace {

std::uint64_t MeminfoField(const char* name) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[256];
    std::uint64_t kb = 0;
    const size_t len = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            unsigned long long v = 0;
            if (std::sscanf(line + len + 1, "%llu", &v) == 1) kb = v;
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

} // namespace

std::uint64_t FreePhysicalMemory() { return MeminfoField("MemAvailable"); }
std::uint64_t TotalPhysicalMemory() { return MeminfoField("MemTotal"); }

} // namespace quarn
