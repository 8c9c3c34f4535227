// The network library's calls, loaded with the library on the first of them (SharedLibrary): the
// one place that includes its header. Without the library every call fails as the library's
// own would: no handle, no list, a failed code.
#pragma once

#include <curl/curl.h>

#include <type_traits>

namespace quarn::curl {

// The library's calls as it exports them.
struct Calls {
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL* handle);
    void (*easyReset)(CURL* handle);
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* handle);
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
    const char* (*easyStrerror)(CURLcode code);
    curl_slist* (*slistAppend)(curl_slist* list, const char* text);
    void (*slistFreeAll)(curl_slist* list);
};

// Loads the library and sets it up once (its global set-up is not safe beside other threads'
// calls: the first call is made before any thread of ours uses it); the calls stay for the run.
const Calls& Library();

inline CURL* EasyInit() { return Library().easyInit(); }
inline void EasyCleanup(CURL* handle) { Library().easyCleanup(handle); }
inline void EasyReset(CURL* handle) { Library().easyReset(handle); }
inline CURLcode Perform(CURL* handle) { return Library().easyPerform(handle); }
inline const char* StrError(CURLcode code) { return Library().easyStrerror(code); }
inline curl_slist* SlistAppend(curl_slist* list, const char* text) {
    return Library().slistAppend(list, text);
}
inline void SlistFreeAll(curl_slist* list) { Library().slistFreeAll(list); }

// An option's value goes through the library's variable arguments as the type it reads: a long,
// a curl_off_t or a pointer, all eight bytes here. An int would leave half of it to chance.
template <class T> CURLcode SetOption(CURL* handle, CURLoption option, T value) {
    static_assert(sizeof(T) == sizeof(long) &&
                      (std::is_integral_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>),
                  "an option takes a long, a curl_off_t or a pointer");
    return Library().easySetopt(handle, option, value);
}
template <class T> CURLcode GetInfo(CURL* handle, CURLINFO info, T* value) {
    return Library().easyGetinfo(handle, info, value);
}

} // namespace quarn::curl
