// A local HTTP server that stands for the maker's web service and the search engines, with the
// look-ups' settings pointed at it for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HttpTestServer.h"
#include "TempDir.h"
#include "clickpath/SearchPosition.h"
#include "clickpath/WebServices.h"

namespace quarn::test {

// Small bounds, so that a misbehaving server ends a test quickly.
inline HttpLimits TestLimits(std::size_t cap) {
    return HttpLimits{.connect = std::chrono::milliseconds(5000),
                      .total = std::chrono::milliseconds(10000),
                      .stall = std::chrono::milliseconds(5000),
                      .cap = cap};
}

class WebFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        WebServiceSettings s;
        s.serviceAddress = server.Url();
        s.enginePrefix = server.Url("/engine/www.");
        s.page = s.searchPage = TestLimits(1000000);
        s.markerFile = s.errorReport = TestLimits(100000);
        s.proxyList = TestLimits(15000000);
        s.displayPost = TestLimits(10000000);
        SetWebServiceSettings(s);
        TheGoogleMarkerState().Reset();
    }
    void TearDown() override {
        SetWebServiceSettings(WebServiceSettings{});
        TheGoogleMarkerState().Reset();
    }

    TempDir dir;
    HttpTestServer server{dir.path()};
};

} // namespace quarn::test
