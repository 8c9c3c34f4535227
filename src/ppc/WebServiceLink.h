// What the click-abuse engine asks of the maker's web service: a newer anonymous-proxy list and
// the display-network scores. The web look-ups (clickpath/) implement it and hand it down.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace quarn {

class WebServiceLink {
  public:
    virtual ~WebServiceLink() = default;
    // 0 updated (list holds the new list, idFile the new id), 1 list too short, 3 no newer
    // list, -1 failure (list empty).
    virtual int UpdateProxyList(std::string& list, const std::filesystem::path& idFile) = 0;
    // Posts the url-encoded form to servicePath ("/display_nw.php") of the service and fills
    // scores from the reply (name -> score); always -1, the caller reads the map.
    virtual int PostDisplayNetworkData(const std::string& form, std::map<std::string, std::int32_t>& scores,
                                       const std::string& servicePath) = 0;
};

} // namespace quarn
