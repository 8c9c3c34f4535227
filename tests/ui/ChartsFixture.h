// The fixture of the chart windows' tests: a default project whose result store holds a daily
// and an hourly report; the windows the chart actions open are recorded (their caption and
// whether they hold a picture) instead of run.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ReportStoreFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "ui/CChartViewer.h"
#include "ui/CHMXChart.h"
#include "ui/ChartWindowsInstall.h"

namespace quarn::test {

constexpr int kHourCode = 82, kDayCode = 89, kHitsCode = 79, kVisitsCode = 81, kPagesCode = 0, kTimeCode = 116;

inline void PressKey(QWidget& w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

class Charts : public ::testing::Test {
  protected:
    void SetUp() override {
        doc.SetProjectPaths();
        ASSERT_TRUE(doc.LoadProjectDatabase());
        messages.Clear();
        Def(4).columns = {{kDayCode, "Day"}, {kHitsCode, "Nb Hits"}, {kVisitsCode, "Nb Visits"}, {kPagesCode, "Nb Pages"}};
        std::vector<FixtureRow> days;
        for (int d = 1; d <= 30; ++d)
            days.push_back({{kDayCode, (d < 10 ? "2008/01/0" : "2008/01/") + std::to_string(d)},
                            {kHitsCode, 100 + d * 7 % 40},
                            {kVisitsCode, 10 + d % 6},
                            {kPagesCode, 40 + d * 3 % 25}});
        days.push_back({{kDayCode, "Total"}, {kHitsCode, 9999}});
        WriteReportRows(doc.resultStorePath, 4, Def(4).columns, days);
        Def(5).columns = {{kHourCode, "Hour"}, {kHitsCode, "Nb Hits"}};
        std::vector<FixtureRow> hours;
        for (int h = 0; h < 24; ++h) hours.push_back({{kHourCode, h}, {kHitsCode, 10 + h}});
        WriteReportRows(doc.resultStorePath, 5, Def(5).columns, hours);
        hooks.run = [this](QDialog& window) {
            titles.push_back(window.windowTitle().toStdString());
            if (auto* viewer = dynamic_cast<CChartViewer*>(&window)) pictures.push_back(viewer->HasPicture());
            if (auto* chart = dynamic_cast<CHMXChart*>(&window)) {
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                chart->Render();
                hotSpots = chart->HotSpots().size();
                SaveScreenshot(window, shotName);
            }
        };
    }
    GlobalReportsDefinition& Def(int id) { return doc.project.reportDefinitions.at(id); }

    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc{data.path()};
    ChartWindowHooks hooks;
    std::vector<std::string> titles;
    std::vector<bool> pictures;
    std::size_t hotSpots = 0;
    std::string shotName = "chart-period-daily";
};


} // namespace quarn::test
