#include "scan/input/UrlKind.h"

#include <array>

#include "platform/CText.h"

namespace quarn::input_detail {

namespace {

constexpr std::array<std::string_view, 14> kPages = {"htm", "html", "shtml", "php", "php3", "asp", "aspx",
                                                     "jsp", "cfm", "cgi", "pl", "xhtml", "do", "phtml"};
constexpr std::array<std::string_view, 12> kResources = {"gif", "jpg", "jpeg", "png", "css", "js",
                                                         "ico", "bmp", "swf", "svg", "webp", "woff"};

} // namespace

std::string ClassifyUrl(std::string_view url, bool& isResource, bool& isPage, bool& isFile) {
    std::size_t q = url.find_first_of("?#");
    std::string_view path = url.substr(0, q);
    std::size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        isPage = true;
        return {};
    }
    std::string ext = ToLowerAscii(last.substr(dot + 1));
    for (auto p : kPages)
        if (p == ext) {
            isPage = true;
            return ext;
        }
    for (auto r : kResources)
        if (r == ext) {
            isResource = true;
            return ext;
        }
    isFile = true;
    return ext;
}

void NormalizeDefaultPage(std::string&, bool) {}

} // namespace quarn::input_detail
