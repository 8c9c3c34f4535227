#include "platform/Curl.h"

#include "platform/SharedLibrary.h"

namespace quarn::curl {

namespace {

constexpr char kNotLoaded[] = "the network library could not be loaded";

// What stands for the library when it cannot be loaded.
CURLcode NoGlobalInit(long) { return CURLE_FAILED_INIT; }
CURL* NoEasyInit() { return nullptr; }
void NoHandle(CURL*) {}
CURLcode NoSetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode NoPerform(CURL*) { return CURLE_FAILED_INIT; }
CURLcode NoGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
const char* NoStrerror(CURLcode) { return kNotLoaded; }
curl_slist* NoSlistAppend(curl_slist*, const char*) { return nullptr; }
void NoSlistFreeAll(curl_slist*) {}

constexpr Calls kNone{NoGlobalInit, NoEasyInit, NoHandle,   NoHandle,      NoSetopt,
                      NoPerform,    NoGetinfo,  NoStrerror, NoSlistAppend, NoSlistFreeAll};

// The library's calls, or the stand-ins when it or one of its calls cannot be had or it cannot
// be set up: every call then fails as the library's own would.
Calls Load(SharedLibrary& library) {
    Calls c{};
    c.globalInit = library.Entry<CURLcode(long)>("curl_global_init");
    c.easyInit = library.Entry<CURL*()>("curl_easy_init");
    c.easyCleanup = library.Entry<void(CURL*)>("curl_easy_cleanup");
    c.easyReset = library.Entry<void(CURL*)>("curl_easy_reset");
    c.easySetopt = library.Entry<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
    c.easyPerform = library.Entry<CURLcode(CURL*)>("curl_easy_perform");
    c.easyGetinfo = library.Entry<CURLcode(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    c.easyStrerror = library.Entry<const char*(CURLcode)>("curl_easy_strerror");
    c.slistAppend = library.Entry<curl_slist*(curl_slist*, const char*)>("curl_slist_append");
    c.slistFreeAll = library.Entry<void(curl_slist*)>("curl_slist_free_all");
    const bool complete = c.globalInit && c.easyInit && c.easyCleanup && c.easyReset && c.easySetopt &&
                          c.easyPerform && c.easyGetinfo && c.easyStrerror && c.slistAppend && c.slistFreeAll;
    if (!complete || c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return kNone;
    return c;
}

} // namespace

const Calls& Library() {
    static SharedLibrary library("libcurl.so.4");
    static const Calls calls = Load(library);
    return calls;
}

} // namespace quarn::curl
