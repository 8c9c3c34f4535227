// A document on a fresh data folder with the full scan behind its run driver, for the tests that
// run analyses: the site-domain question answered with "www.example.org", messages scripted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LogFixtures.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/DocumentUi.h"
#include "app/LogScanRunner.h"

namespace quarn::test {

class DomainUi final : public DocumentUi {
  public:
    bool AskSiteDomain(std::string& domain, std::string&) override {
        domain = "www.example.org";
        return true;
    }
};

class RunDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        doc.run.ui = &ui;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.run.scanner = scan.get();
    }
    // Lists one plain log of text for the next run.
    void OpenLog(const std::string& name, const std::string& text) {
        const std::filesystem::path log = WriteLog(data / ("logs/" + name), text, LogPacking::Plain);
        ASSERT_EQ(doc.OpenLogFiles({log}), 1);
    }

    TempDir data;
    ScriptedMessages messages;
    DomainUi ui;
    CDaoViewDoc doc{data.path()};
    std::unique_ptr<ScanPassRunner> scan = MakeLogScanRunner();
};

} // namespace quarn::test
