// The conversion-field dialog driven through its combo box and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "dialogs/CChooseConversionFieldDlg.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"

namespace quarn {
namespace {

using test::ScriptedMessages;

ActionDef Goal(std::shared_ptr<Action> evaluator, std::string target = {})
{
    ActionDef def;
    def.id = evaluator->Id();
    def.evaluator = std::move(evaluator);
    def.target_text = std::move(target);
    return def;
}

GoalState Goals()
{
    GoalState goals;
    goals.goals.push_back(Goal(std::make_shared<ActionVisitPage>("/thanks.html", 1), "/thanks.html"));
    goals.goals.push_back(Goal(std::make_shared<ActionMatchOS>("Linux", kActionMatchOS, 2)));
    auto nested = std::make_shared<ActionCombineActions>(3);
    nested->AddChild(ActionVisitPage("/a.html", 31));
    nested->AddChild(ActionCombineActions(32));
    goals.goals.push_back(Goal(nested));
    auto withReturn = std::make_shared<ActionCombineActions>(4);
    withReturn->AddChild(ActionVisitPage("/a.html", 41));
    withReturn->AddChild(ActionComingBack("30", 42));
    goals.goals.push_back(Goal(withReturn, "combined target"));
    goals.goals.push_back(Goal(std::make_shared<ActionVisitDirectory>("/shop/", 5), "/shop/"));
    return goals;
}

const std::vector<FieldReportsDefinition> kColumns{
    {0, "Visits"},           {-1, "hidden"},         {0x2000 + 1, "Thanks\\npage"}, {0x2000 + 2, "Linux"},
    {0x2000 + 3, "Nested"},  {0x2000 + 4, "Return"}, {0x6000 + 5, "Shop"},
};

TEST(ConversionFieldDialog, AcceptsOnlyGoalsThePassCanReplay)
{
    const GoalState goals = Goals();
    CChooseConversionFieldDlg dialog(goals, 19);
    dialog.SetColumnList(kColumns);
    QComboBox& box = *dialog.fields();
    ASSERT_EQ(box.count(), 7);
    EXPECT_EQ(box.itemText(0), "none");
    EXPECT_EQ(box.itemText(2), "Thankspage");
    test::SaveScreenshot(dialog, "conversion-field");

    struct Case {
        int index;
        int selected, type;
        const char* target;
        const char* message;
    } cases[] = {
        {2, 2, kActionVisitPage, "/thanks.html", nullptr},
        {0, 0, kActionVisitPage, "/thanks.html", nullptr},  // "none" keeps the former goal
        {1, 0, kActionVisitPage, "/thanks.html", "only use a column defined by an action"},
        {3, 3, -1, "/thanks.html", "this type of action is not supported"},
        {4, 4, -1, "/thanks.html", "this type of action is not supported"},
        {5, 5, kActionCombineActions, "combined target", nullptr},
        {6, 6, kActionVisitDirectory, "/shop/", nullptr},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        box.setCurrentIndex(c.index);
        EXPECT_EQ(box.currentIndex(), c.selected) << c.index;
        EXPECT_EQ(dialog.Choice().selectedIndex, c.selected) << c.index;
        EXPECT_EQ(dialog.Choice().goalType, c.type) << c.index;
        EXPECT_EQ(dialog.Choice().goalTarget, c.target) << c.index;
        ASSERT_EQ(messages.shown().size(), c.message ? 1u : 0u) << c.index;
        if (c.message) {
            EXPECT_NE(messages.shown()[0].text.find(c.message), std::string::npos) << c.index;
        }
    }
    EXPECT_EQ(dialog.Choice().goalId, 5);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Cancelled());
}

TEST(ConversionFieldDialog, InitialChoiceAndImport)
{
    const GoalState goals = Goals();
    int imports = 0;
    for (int report : {19, 39}) {
        CChooseConversionFieldDlg dialog(goals, report);
        dialog.SetColumnList(kColumns);
        dialog.SetImport([&] { ++imports; });
        dialog.SetInitialIndex(2);
        EXPECT_EQ(dialog.fields()->currentIndex(), 2);
        EXPECT_EQ(dialog.Choice().goalType, kActionVisitPage);
        ScriptedMessages messages;
        dialog.importButton()->click();
        EXPECT_EQ(messages.Saw("available only in the Display Network report"), report != 39);
    }
    EXPECT_EQ(imports, 1);
}

TEST(ConversionFieldDialog, CancelEscapeAndCloseStopTheReport)
{
    const GoalState goals = Goals();
    for (int way = 0; way < 3; ++way) {
        CChooseConversionFieldDlg dialog(goals, 21);
        dialog.SetColumnList(kColumns);
        dialog.SetInitialIndex(2);
        QTimer::singleShot(0, &dialog, [&] {
            if (way == 0) {
                dialog.cancelButton()->click();
            } else if (way == 1) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&dialog, &escape);
            } else {
                dialog.close();
            }
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << way;
        EXPECT_TRUE(dialog.Cancelled()) << way;
    }
}

TEST(ConversionFieldDialog, ChooserForTheEngine)
{
    const GoalState goals = Goals();
    const auto choose = ConversionFieldChooser(goals, 39, {}, nullptr);
    for (bool accept : {true, false}) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<CChooseConversionFieldDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            (accept ? dialog->okButton() : dialog->cancelButton())->click();
        });
        ConversionFieldChoice choice;
        EXPECT_EQ(choose(kColumns, 6, choice), accept);
        EXPECT_EQ(choice.goalType, kActionVisitDirectory);
        EXPECT_EQ(choice.goalId, 5);
    }
}

} // namespace
} // namespace quarn
