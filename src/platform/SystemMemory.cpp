#include "platform/SystemMemory.h"

#include <dlfcn.h>

#include <cstddef>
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

void ReturnFreedMemory() {
    // jemalloc's control entry, when the program runs on it; every arena's unused pages.
    using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    static const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
    if (control) control("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

} // namespace quarn
