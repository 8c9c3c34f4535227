#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace quarn {

SharedLibrary::SharedLibrary(const char* fileName) {
    dlerror();
    handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : std::string(fileName) + " could not be loaded";
    }
}

void* SharedLibrary::Address(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* why = dlerror();
        error_ = why ? why : std::string(name) + " not found";
    }
    return address;
}

} // namespace quarn
