// The reader's link to the URL functions of the store: the extension and kind of a URL and
// the default-page normalisation. Kept here until the store provides them.
#pragma once

#include <string>
#include <string_view>

namespace quarn::input_detail {

// The URL's extension; sets exactly one of the flags (a URL in no set counts as a file).
std::string ClassifyUrl(std::string_view url, bool& isResource, bool& isPage, bool& isFile);
// Cuts a trailing default page off the path part of the URL.
void NormalizeDefaultPage(std::string& url, bool iis);

} // namespace quarn::input_detail
