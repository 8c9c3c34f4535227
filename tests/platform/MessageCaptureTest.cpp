#include <gtest/gtest.h>

#include <thread>

#include "ScriptedMessages.h"
#include "platform/Messages.h"

namespace quarn {
namespace {

TEST(MessageCapture, KeepsTheMessagesOfItsThreadOnlyWhileItLives) {
    test::ScriptedMessages sink;
    {
        MessageCapture outer;
        ShowMessage("outer");
        {
            MessageCapture inner;
            ShowMessage("inner");
            EXPECT_FALSE(AskYesNo("delete?")); // the cautious answer, asked of nobody
            EXPECT_EQ(inner.Texts(), (std::vector<std::string>{"inner", "delete?"}));
        }
        std::thread other([] { ShowMessage("from another thread"); });
        other.join();
        EXPECT_EQ(outer.Joined(), "outer");
    }
    ShowMessage("after");
    ASSERT_EQ(sink.shown().size(), 2u);
    EXPECT_EQ(sink.shown()[0].text, "from another thread");
    EXPECT_EQ(sink.shown()[1].text, "after");
}

} // namespace
} // namespace quarn
