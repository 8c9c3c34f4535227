// The quick date filter dialog driven through its lists on a fixed clock, and the quick filter
// command on a document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "../reports/ReportFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/ReportCaption.h"
#include "dialogs/CDateFilterDlg.h"
#include "dialogs/CQuickDateFilterDlg.h"
#include "dialogs/ProjectDialogsInstall.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

QStringList Items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

std::int32_t Moment(int y, int m, int d, int h) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    return DateToSeconds(t);
}

TEST(QuickDateFilterDialog, ListsStartOnTheClocksMonth) {
    CQuickDateFilterDlg dlg(nullptr, QDate(2009, 3, 15));
    test::SaveScreenshot(dlg, "quick-date-filter");
    EXPECT_EQ(dlg.windowTitle(), "Quick Filter - Dates and Times");
    for (int end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        EXPECT_EQ(Items(dlg.year(end)), (QStringList{"2004", "2005", "2006", "2007", "2008", "2009"}));
        EXPECT_EQ(dlg.year(end)->currentText(), "2009");
        EXPECT_EQ(dlg.month(end)->count(), 12);
        EXPECT_EQ(dlg.month(end)->currentText(), "March");
        EXPECT_EQ(dlg.day(end)->count(), 31);
        EXPECT_EQ(dlg.time(end)->count(), 24);
        EXPECT_EQ(dlg.time(end)->itemText(23), "23H00");
        EXPECT_EQ(dlg.time(end)->currentText(), "00H00");
    }
    EXPECT_EQ(dlg.day(0)->currentText(), "1");
    EXPECT_EQ(dlg.day(1)->currentText(), "31");
}

TEST(QuickDateFilterDialog, DaysFollowTheMonthAndTheYear) {
    CQuickDateFilterDlg dlg(nullptr, QDate(2009, 3, 15));
    dlg.month(1)->setCurrentIndex(3); // April
    EXPECT_EQ(dlg.day(1)->count(), 30);
    EXPECT_EQ(dlg.day(1)->currentText(), "30");
    dlg.month(1)->setCurrentIndex(1); // February of 2009
    EXPECT_EQ(dlg.day(1)->count(), 28);
    EXPECT_EQ(dlg.day(1)->currentText(), "28");
    dlg.year(1)->setCurrentIndex(4); // 2008 is a leap year
    EXPECT_EQ(dlg.day(1)->count(), 29);
    EXPECT_EQ(dlg.day(1)->currentText(), "28") << "the chosen day stays when it still exists";

    dlg.day(0)->setCurrentIndex(9);
    dlg.month(0)->setCurrentIndex(3);
    EXPECT_EQ(dlg.day(0)->currentText(), "10");
}

TEST(QuickDateFilterDialog, InsertGivesTheMomentsAndTextsAndCancelNothing) {
    struct Case {
        int firstDay, lastDay, lastHour;
        std::int32_t first, last;
        const char *firstText, *lastText;
    } cases[] = {
        {1, 31, 0, Moment(2009, 3, 1, 0), Moment(2009, 3, 31, 0), "2009/03/01", "2009/03/31"},
        {15, 2, 23, Moment(2009, 3, 15, 0), Moment(2009, 3, 2, 23), "2009/03/15", "2009/03/02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstText);
        CQuickDateFilterDlg dlg(nullptr, QDate(2009, 3, 15));
        dlg.day(0)->setCurrentIndex(c.firstDay - 1);
        dlg.day(1)->setCurrentIndex(c.lastDay - 1);
        dlg.time(1)->setCurrentIndex(c.lastHour);
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == "Insert New Filter") b->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.FirstTime(), c.first);
        EXPECT_EQ(dlg.LastTime(), c.last);
        std::string first, last;
        dlg.GetFilterTexts(first, last);
        EXPECT_EQ(first, c.firstText);
        EXPECT_EQ(last, c.lastText);
    }
    CQuickDateFilterDlg dlg(nullptr, QDate(2009, 3, 15));
    dlg.reject();
    EXPECT_EQ(dlg.FirstTime(), 0);
    EXPECT_EQ(dlg.LastTime(), 0);
}

// ---- the quick filter command on a document ----

class QuickDateFilterCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        messages.Clear();
        doc->reportCaption.SetCaption("before");
    }
    // Report 19's per-visitor records: one visit on 2009-03-10, one on 2009-03-20.
    void WriteRecords() {
        test::ReportPass pass(test::Noon(2009, 3, 10));
        pass.Add({.start = 0, .pages = 2, .cookie = {}, .goals = {}, .trail = {}});
        pass.Add({.start = 10 * 86400, .pages = 1, .cookie = {}, .goals = {}, .trail = {}});
        RecPerTimeConverter w(doc->ResultOrProjectFolder(), doc->GetCumulativeMode());
        w.SetReport(19);
        w.SetFieldTypes(doc->project.reportDefinitions.at(19).columns);
        w.ComputeRecordSize();
        w.NewRecordBuffer();
        for (int s = 0; s < 2; ++s) {
            w.SetTime(test::Noon(2009, 3, 10) + s * 10 * 86400);
            w.SetVisitor(s + 1, s);
            w.SetKeyText(66, s == 0 ? "early" : "late");
            w.FillValues(*pass.Root().GetEntryAt(s), true);
            w.CommitRecord();
        }
        ASSERT_TRUE(w.WriteRecordFile());
    }
    // Runs the command; answer handles the dialog it opens.
    template <typename Dialog> int Run(std::function<void(Dialog&)> answer) {
        int opened = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            ++opened;
            answer(*dialog);
        });
        RunQuickDateFilter(*doc, nullptr, &target, QDate(2009, 3, 15));
        return opened;
    }
    test::TempDir data;
    test::ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
    QuickDateFilterTarget target;
};

TEST_F(QuickDateFilterCommand, RecomputesTheReportOverTheChosenWindow) {
    WriteRecords();
    doc->currentReportId = 19;
    const int opened = Run<CQuickDateFilterDlg>([](CQuickDateFilterDlg& dlg) {
        dlg.day(0)->setCurrentIndex(14); // 2009/03/15 .. 2009/03/31 00:00
        dlg.accept();
    });
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(target.window);
    EXPECT_EQ(target.window->ReportId(), 19);
    EXPECT_EQ(target.window->Converter().Keys().size(), 1u);
    EXPECT_EQ(target.window->Converter().Keys().count("late"), 1u);
    EXPECT_EQ(doc->reportCaption.GetCaption(),
              BuildReportCaption(doc->project.reportDefinitions.at(19), "2009/03/15", "2009/03/31"));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(QuickDateFilterCommand, CancelOrAReversedWindowChangesNothing) {
    WriteRecords();
    doc->currentReportId = 19;
    const std::function<void(CQuickDateFilterDlg&)> answers[] = {
        [](CQuickDateFilterDlg& dlg) { dlg.reject(); },
        [](CQuickDateFilterDlg& dlg) {
            dlg.day(0)->setCurrentIndex(20);
            dlg.day(1)->setCurrentIndex(2);
            dlg.accept();
        },
    };
    for (const auto& answer : answers) {
        EXPECT_EQ(Run<CQuickDateFilterDlg>(answer), 1);
        EXPECT_FALSE(target.window);
        EXPECT_EQ(doc->reportCaption.GetCaption(), "before");
    }
}

TEST_F(QuickDateFilterCommand, WithoutRecordsOrForAnotherReportItSaysWhy) {
    doc->currentReportId = 19;
    EXPECT_EQ(Run<CQuickDateFilterDlg>([](CQuickDateFilterDlg& dlg) { dlg.reject(); }), 0);
    EXPECT_TRUE(
        messages.Saw("The quick filter on date is not available; perhaps do you have a project built"));
    messages.Clear();
    doc->currentReportId = 4;
    EXPECT_EQ(Run<CDateFilterDlg>([](CDateFilterDlg& dlg) { dlg.reject(); }), 1);
    EXPECT_TRUE(messages.Saw("The quick filter on dates and times is not available for the selected report"));
    EXPECT_FALSE(target.window);
}

} // namespace
} // namespace quarn
