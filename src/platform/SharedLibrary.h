// A shared library loaded when it is first needed instead of at the program's start.
#pragma once

#include <string>

namespace quarn {

// The chart and network libraries bring some seventy libraries with them: linked, every run
// would map them and run their set-up, also one that never draws a chart or fetches a file.
class SharedLibrary {
  public:
    // Loads the library by its file name (as the loader looks it up); every entry is bound at
    // once, so a missing one fails here and not in the middle of a call.
    explicit SharedLibrary(const char* fileName);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // The library stays loaded to the end of the program: what it set up (its threads, its exit
    // handlers) may outlive the object that loaded it.
    ~SharedLibrary() = default;

    bool Loaded() const { return handle_ != nullptr; }
    // Why the library or the last entry asked for could not be found; empty when nothing failed.
    const std::string& Error() const { return error_; }

    // The named entry, null when the library lacks it (or is not loaded).
    template <class Function> Function* Entry(const char* name) {
        return reinterpret_cast<Function*>(Address(name));
    }

  private:
    void* Address(const char* name);
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace quarn
