// The interactive chart window: up to ten curves over dated points, a curve selector, the
// background colour, the picture saved as BMP or copied, and a click on a point that opens the
// visitors behind it. The geometry comes from ChartModel; this class only paints it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "output/ChartModel.h"

class QComboBox;
class QPainter;
class QPushButton;
class QWidget;

namespace quarn {

class CHMXChart : public QDialog {
  public:
    // The visitors behind a clicked point (-1 stands for a group of AOL users) and the window's
    // detail text.
    using PointDetailsHandler = std::function<void(const std::vector<std::int32_t>& visitors, const std::string& detail)>;
    // A yes/no question; true for "Yes".
    using Question = std::function<bool(const std::string& text)>;

    // background: the document's chart colour, read now and written back on a change (may be null).
    explicit CHMXChart(std::uint32_t* background, QWidget* parent = nullptr);
    ~CHMXChart() override;

    ChartModel& Model() { return model_; }
    const ChartModel& Model() const { return model_; }

    // What openers fill before running the window.
    int pointCount = 0;
    std::vector<std::vector<double>> curveValues;           // the full data, one array per curve
    std::vector<std::vector<std::int32_t>> pointVisitors;   // who is behind each point
    const std::map<int, std::map<int, std::vector<std::int32_t>>>* pointCurveVisitors = nullptr;
    std::string detailText;
    bool hideReferrer = false;
    PointDetailsHandler onPointDetails;
    Question ask;

    void SetTitle(const std::string& text);
    void SetBackgroundColor(std::uint32_t colour);
    void ChooseBackgroundColor();
    void SaveChartAs();
    bool SaveBitmapFile(const std::filesystem::path& path);
    void CopyToClipboard();
    // The selector's choice: 0 all curves, p the curve p - 1.
    void OnSelectCurve(int position);
    // The visitors behind the point under (x, y) of the chart area; false when there is no point.
    bool ShowPointDetails(int x, int y, bool doubleClick);
    // Fills the selector from the curve names; openers call it once the names are set.
    void InitSelector();

    // The drawing as a picture of the chart area's size.
    QImage Render(bool withTitle = true) const;
    const std::vector<ChartHotSpot>& HotSpots() const { return hotSpots_; }
    QWidget* ChartArea() const { return area_; }
    QComboBox* Selector() const { return selector_; }
    QPushButton* BackgroundButton() const { return backgroundButton_; }
    QPushButton* SaveButton() const { return saveButton_; }

    void Paint(QPainter& painter, const QRect& rect, bool withTitle) const;

  protected:
    CHMXChart(int templateId, QWidget* parent);
    void SetColours(bool allCurves);
    // Every curve emptied, drawn as lines of pen 2, 20 grid lines on the 0..100 scale.
    void ResetCurves(const char* yCaption);

    virtual void DrawTitle(QPainter& painter, const ChartLayout& layout) const;
    virtual void DrawGrid(QPainter& painter, const ChartLayout& layout) const;
    virtual void DrawYLabels(QPainter& painter, const ChartLayout& layout) const;
    void DrawXLabels(QPainter& painter, const ChartLayout& layout) const;
    void DrawDataset(QPainter& painter, const ChartLayout& layout, int curve, int slot) const;

    ChartModel model_;
    std::uint32_t* documentBackground_ = nullptr;
    QComboBox* selector_ = nullptr;
    QPushButton* backgroundButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;

  private:
    void Build(bool withBackgroundButton);

    QWidget* area_ = nullptr;
    mutable std::vector<ChartHotSpot> hotSpots_;
    bool busy_ = false;
};

// Cut before the first ":" when the name holds one.
std::string ChartSelectorName(const std::string& name);

} // namespace quarn
