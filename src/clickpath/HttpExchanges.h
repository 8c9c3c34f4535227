// The program's own HTTP exchanges: a page's text between two markers, the result-link marker
// file, the anonymous-proxy list and the display-network scores. Each blocks its caller (run
// them on a worker), ends within its time-outs and treats what it receives as data.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "ppc/WebServiceLink.h"

namespace quarn {

inline constexpr std::size_t kMaxDisplayNetworkNames = 10000;
inline constexpr std::size_t kMaxDisplayNetworkNameBytes = 255;
inline constexpr std::size_t kMaxResultMarkerLength = 255;

// GETs url and gives, in lower case, the text after the n-th occurrence (from 1) of
// startMarker up to endMarker, or to the page's end without one (markers matched in any case).
// 0 done (out may be empty: fewer than n occurrences), -1 request failed (out empty).
int FetchUrlBetweenMarkers(const std::string& url, const std::string& startMarker,
                           const std::string& endMarker, std::int16_t n, std::string& out,
                           const std::atomic<bool>* cancel = nullptr);

// The link marker the service publishes ("st1=" + marker in "/eng/images/google.txt").
// 0 done (out becomes the marker when the reply holds one), -1 request failed or no service
// (out unchanged). A marker longer than 255 characters is not taken.
int FetchResultMarker(std::string& out, const std::atomic<bool>* cancel = nullptr);

// 0 updated (list = the received list, at least 100 characters; idFile holds the new id),
// 1 list too short (idFile untouched), 3 the service names the stored id (one request only),
// -1 failure: no service, request failed, unreadable id file, or an id that is not a run of
// digits fitting 64 bits (list empty).
int UpdateProxyList(std::string& list, const std::filesystem::path& idFile,
                    const std::atomic<bool>* cancel = nullptr);

// POSTs the url-encoded form to servicePath of the service; a reply "<html><body>OK..." fills
// scores with its name{score} pairs (a name keeps its first score; names cut to 255 bytes, at
// most 10,000 read). Always -1; without a service nothing is sent.
int PostDisplayNetworkData(const std::string& form, std::map<std::string, std::int32_t>& scores,
                           const std::string& servicePath, const std::atomic<bool>* cancel = nullptr);

// Reads a display-network reply into scores (the part of PostDisplayNetworkData after the post).
void ReadDisplayNetworkReply(const std::string& reply, std::map<std::string, std::int32_t>& scores);

// The service's URL for a path ("" when no service is configured).
std::string ServiceUrl(const std::string& path);

// The link the click-abuse engine uses.
class HttpWebServiceLink final : public WebServiceLink {
  public:
    explicit HttpWebServiceLink(const std::atomic<bool>* cancel = nullptr) : cancel_(cancel) {}
    int UpdateProxyList(std::string& list, const std::filesystem::path& idFile) override {
        return quarn::UpdateProxyList(list, idFile, cancel_);
    }
    int PostDisplayNetworkData(const std::string& form, std::map<std::string, std::int32_t>& scores,
                               const std::string& servicePath) override {
        return quarn::PostDisplayNetworkData(form, scores, servicePath, cancel_);
    }

  private:
    const std::atomic<bool>* cancel_;
};

} // namespace quarn
