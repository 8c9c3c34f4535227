// The answers a benchmark gives in place of a user: every question its first answer (Yes, OK),
// the logs' date questions their preselected choice, a cumulative conflict "insert all", and
// "www.example.com" as the default project's site.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/DocumentUi.h"
#include "platform/Messages.h"
#include "scan/input/LogQuestions.h"

namespace quarn::bench {

class ScriptedAnswers final : public MessageSink {
  public:
    // printMessages: every box's text goes to stderr as "message: ...".
    explicit ScriptedAnswers(bool printMessages = false) : print_(printMessages) {}
    MsgAnswer Show(const std::string& text, const std::string&, MsgIcon, MsgButtons buttons) override {
        if (print_) std::fprintf(stderr, "message: %s\n", text.c_str());
        switch (buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Yes;
        case MsgButtons::RetryCancel:
            return MsgAnswer::Retry;
        default:
            return MsgAnswer::Ok;
        }
    }

  private:
    bool print_;
};

class ScriptedQuestions final : public LogQuestions {
  public:
    int AskDateOrder(std::string_view, int, int preselected) override { return preselected; }
    int AskCumulDateConflict(const std::string&) override { return 1; } // insert all records
};

class ScriptedUi : public DocumentUi {
  public:
    bool AskSiteDomain(std::string& domain, std::string& mainPage) override {
        domain = "www.example.com";
        mainPage.clear();
        return true;
    }
    LogQuestions* Questions() override { return &questions; }
    ScriptedQuestions questions;
};

} // namespace quarn::bench
