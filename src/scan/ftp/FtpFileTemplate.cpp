#include "scan/ftp/FtpFileTemplate.h"

namespace quarn {

namespace {

std::u16string_view AfterLastDot(std::u16string_view s) {
    const auto dot = s.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view{} : s.substr(dot + 1);
}

} // namespace

bool MatchFileTemplate(std::u16string_view name, std::u16string_view fileTemplate) {
    auto k = fileTemplate.find(u"*.*");
    if (k == std::u16string_view::npos) k = fileTemplate.find(u"*.");
    if (k == std::u16string_view::npos) k = fileTemplate.find(u".*");
    if (k != std::u16string_view::npos) {
        if (name.size() < k || name.substr(0, k) != fileTemplate.substr(0, k)) return false;
        const std::u16string_view rest = fileTemplate.substr(k);
        if (rest == u"*.*") return true;
        if (rest == u".*") return name.size() > k && name[k] == u'.';
        if (rest.size() >= 2 && rest.substr(0, 2) == u"*.") {
            // "*." alone also takes names without an extension.
            if (name.find(u'.', k) == std::u16string_view::npos) return rest.size() == 2;
            return AfterLastDot(name) == AfterLastDot(fileTemplate);
        }
        return false;
    }
    const auto star = fileTemplate.find(u'*');
    if (star != std::u16string_view::npos) {
        if (star == 0) return true;
        return name.size() >= star && name.substr(0, star) == fileTemplate.substr(0, star);
    }
    return name == fileTemplate;
}

} // namespace quarn
