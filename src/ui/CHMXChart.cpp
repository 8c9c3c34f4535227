#include "ui/CHMXChart.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/Ansi.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

QColor ToQColor(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::uint32_t FromQColor(const QColor& c) { return ChartRgb(c.red(), c.green(), c.blue()); }

QFont ArialPixels(int pixels, bool bold = false) {
    QFont font("Arial");
    font.setPixelSize(std::max(1, pixels));
    font.setBold(bold);
    return font;
}

QString Text(const std::string& text) { return QString::fromStdU16String(AnsiToUtf16(text)); }

constexpr std::uint32_t kInitialColours[kChartCurves] = {
    ChartRgb(0, 0, 0),       ChartRgb(105, 89, 205), ChartRgb(134, 1, 17),  ChartRgb(237, 28, 36),
    ChartRgb(105, 105, 105), ChartRgb(0, 20, 168),   ChartRgb(255, 127, 0), ChartRgb(205, 205, 180),
    ChartRgb(205, 190, 112), ChartRgb(100, 149, 237)};
constexpr std::uint32_t kAllCurvesColours[kChartCurves] = {
    ChartRgb(0, 0, 0),       ChartRgb(105, 89, 205),  ChartRgb(255, 20, 147), ChartRgb(255, 0, 0),
    ChartRgb(105, 105, 105), ChartRgb(255, 128, 128), ChartRgb(255, 127, 0),  ChartRgb(205, 205, 180),
    ChartRgb(205, 190, 112), ChartRgb(100, 149, 237)};

// The painted part of the window: paints through its chart, reports clicks and moves to it.
class ChartCanvas : public QWidget {
  public:
    explicit ChartCanvas(CHMXChart& chart) : QWidget(&chart), chart_(chart) {
        setMouseTracking(true);
        setMinimumSize(500, 340);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        chart_.Paint(painter, rect(), true);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            chart_.ShowPointDetails(event->position().toPoint().x(), event->position().toPoint().y(), false);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        chart_.ShowPointDetails(event->position().toPoint().x(), event->position().toPoint().y(), true);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const auto& spots = chart_.HotSpots();
        const bool over = std::any_of(spots.begin(), spots.end(),
                                      [&](const ChartHotSpot& s) { return s.rect.Contains(at.x(), at.y()); });
        if (over != over_) setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        over_ = over;
    }

  private:
    CHMXChart& chart_;
    bool over_ = false;
};

} // namespace

std::string ChartSelectorName(const std::string& name) { return name.substr(0, name.find(':')); }

CHMXChart::CHMXChart(std::uint32_t* background, QWidget* parent)
    : QDialog(parent), documentBackground_(background) {
    if (background) model_.background = *background;
    Build(true);
}

CHMXChart::CHMXChart(int templateId, QWidget* parent) : QDialog(parent) {
    model_.templateId = templateId;
    Build(false);
}

CHMXChart::~CHMXChart() = default;

void CHMXChart::Build(bool withBackgroundButton) {
    setWindowTitle("Historical Chart");
    area_ = new ChartCanvas(*this);
    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    saveButton_ = new QPushButton("Copy to File", this);
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveChartAs(); });
    selector_ = new QComboBox(this);
    connect(selector_, &QComboBox::activated, this, [this](int position) {
        if (model_.templateId == kBaseChartTemplate) OnSelectCurve(position);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(close);
    if (withBackgroundButton) {
        backgroundButton_ = new QPushButton("Set BkGnd", this);
        connect(backgroundButton_, &QPushButton::clicked, this, [this] { ChooseBackgroundColor(); });
        buttons->addWidget(backgroundButton_);
    }
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(new QLabel("display:", this));
    buttons->addWidget(selector_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area_, 1);
    layout->addLayout(buttons);
    resize(760, 440);
    ask = [this](const std::string& text) {
        return QMessageBox::question(this, windowTitle(), Text(text), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    SetColours(false);
}

void CHMXChart::InitSelector() {
    selector_->clear();
    selector_->addItem("All Curves");
    for (int i = 0; i < model_.CurveCount(); ++i)
        selector_->addItem(Text(ChartSelectorName(model_.curveNames[i])));
    selector_->setCurrentIndex(0);
    SetColours(false);
}

void CHMXChart::SetColours(bool allCurves) {
    for (int i = 0; i < kChartCurves; ++i)
        model_.SetDatasetColor(i, allCurves ? kAllCurvesColours[i] : kInitialColours[i]);
}

void CHMXChart::SetTitle(const std::string& text) {
    model_.title = ChartTitleText(text, CurrentSite().unicodeCharset);
}

void CHMXChart::SetBackgroundColor(std::uint32_t colour) {
    model_.background = colour;
    if (documentBackground_) *documentBackground_ = colour;
    area_->update();
}

void CHMXChart::ChooseBackgroundColor() {
    const QColor chosen = QColorDialog::getColor(ToQColor(model_.background), this);
    if (chosen.isValid()) SetBackgroundColor(FromQColor(chosen));
}

void CHMXChart::SaveChartAs() {
    QFileDialog dialog(this, QString(), "Chart", "Bitmap (*.bmp)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("bmp");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveBitmapFile(dialog.selectedFiles().front().toStdString());
}

QImage CHMXChart::Render(bool withTitle) const {
    QImage image(area_->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, image.rect(), withTitle);
    return image;
}

bool CHMXChart::SaveBitmapFile(const std::filesystem::path& path) {
    return Render().save(QString::fromStdString(path.string()), "BMP");
}

void CHMXChart::CopyToClipboard() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::clipboard()->setImage(Render(false));
    QApplication::restoreOverrideCursor();
}

void CHMXChart::ResetCurves(const char* yCaption) {
    for (int i = 0; i < kChartCurves; ++i) {
        model_.SetDatasetStyle(i, kCurveLines);
        model_.SetDatasetPenSize(i, 2);
        model_.ClearDataset(i);
    }
    model_.SetYGridLineCount(20);
    model_.SetFixedPercentScale(10.0);
    model_.yCaption = yCaption;
}

void CHMXChart::OnSelectCurve(int position) {
    ResetCurves("Y Data Label");
    const auto fill = [this](int curve) {
        if (curve < 0 || static_cast<std::size_t>(curve) >= curveValues.size()) return;
        const std::vector<double>& values = curveValues[static_cast<std::size_t>(curve)];
        for (int j = 0; j < pointCount && static_cast<std::size_t>(j) < values.size(); ++j)
            model_.AddDatasetValue(curve, values[static_cast<std::size_t>(j)]);
    };
    if (position <= 0) {
        model_.selected.clear();
        model_.currentCurve = 0;
        SetColours(true);
        for (int i = 0; i < model_.CurveCount(); ++i)
            fill(i);
    } else if (position <= model_.CurveCount()) {
        if (model_.currentCurve != 0) {
            const std::string question =
                model_.selected.size() == 1
                    ? "Keep previous curve:" +
                          ChartSelectorName(model_.curveNames[*model_.selected.begin()]) +
                          " on the same graph?"
                    : std::string("Keep previous curves on the same graph?");
            if (!ask || !ask(question)) model_.selected.clear();
        }
        model_.selected.insert(position - 1);
        model_.currentCurve = position;
        for (int i : model_.selected)
            fill(i);
    }
    for (int j = 0; j < pointCount; ++j)
        model_.SetXLabel(j, std::to_string(j));
    area_->update();
}

bool CHMXChart::ShowPointDetails(int x, int y, bool doubleClick) {
    if (busy_) return false;
    busy_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{busy_};
    const auto spot = std::find_if(hotSpots_.begin(), hotSpots_.end(),
                                   [&](const ChartHotSpot& s) { return s.rect.Contains(x, y); });
    if (spot == hotSpots_.end()) return false;
    const int point = spot->point;
    const std::vector<std::int32_t>* visitors = nullptr;
    if (!doubleClick && model_.selected.size() == 1 && pointCurveVisitors) {
        const auto byPoint = pointCurveVisitors->find(point);
        if (byPoint != pointCurveVisitors->end()) {
            const auto byCurve = byPoint->second.find(*model_.selected.begin());
            if (byCurve != byPoint->second.end() && !byCurve->second.empty()) visitors = &byCurve->second;
        }
    }
    if (!visitors && point >= 0 && static_cast<std::size_t>(point) < pointVisitors.size())
        visitors = &pointVisitors[static_cast<std::size_t>(point)];
    if (!visitors || visitors->empty()) return false;
    if (onPointDetails) onPointDetails(*visitors, detailText);
    return true;
}

void CHMXChart::Paint(QPainter& painter, const QRect& rect, bool withTitle) const {
    ChartModel& model = const_cast<ChartModel&>(model_);
    const std::string title = model.title;
    if (!withTitle) model.title.clear();
    const ChartLayout layout = model_.CalcLayout({rect.left(), rect.top(), rect.right(), rect.bottom()});
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(model_.background));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);
    DrawTitle(painter, layout);
    DrawGrid(painter, layout);
    const ChartRect& plot = layout.plot;
    painter.setPen(QPen(Qt::black, 1));
    if (layout.min <= 0.0 && layout.max >= 0.0) {
        const int y = layout.ValueY(0.0);
        painter.drawLine(plot.left, y, plot.right, y);
    }
    painter.drawLine(plot.left, plot.bottom, plot.right, plot.bottom);
    painter.drawLine(plot.left, plot.bottom, plot.left, layout.chart.top + 10);
    DrawXLabels(painter, layout);
    hotSpots_.clear();
    int slot = 0;
    for (int curve : model_.DrawnCurves())
        DrawDataset(painter, layout, curve, slot++);
    DrawYLabels(painter, layout);
    model.title = title;
}

void CHMXChart::DrawTitle(QPainter& painter, const ChartLayout& layout) const {
    if (model_.title.empty()) return;
    painter.setPen(ToQColor(model_.curves[0].colour));
    painter.setFont(ArialPixels(16, true));
    const int x = layout.chart.left + layout.chart.Width() / 2 - 3 * static_cast<int>(model_.title.size());
    painter.drawText(QPoint(x, layout.title.top + painter.fontMetrics().ascent()), Text(model_.title));
}

void CHMXChart::DrawGrid(QPainter& painter, const ChartLayout& layout) const {
    const ChartRect& plot = layout.plot;
    painter.setPen(QPen(Qt::black, 1));
    if (layout.maxPoints > 0) {
        for (int i : model_.VerticalGridPoints(layout.maxPoints)) {
            const int x = layout.PointX(i, layout.maxPoints);
            painter.drawLine(x, plot.top, x, plot.bottom);
        }
        painter.drawLine(plot.right, plot.top, plot.right, plot.bottom);
    }
    const int n = model_.YGridLines();
    for (int k = 0; k <= n && n > 0; ++k) {
        const int y = layout.ValueY(layout.min + k * (layout.max - layout.min) / n);
        painter.drawLine(plot.left, y, plot.right, y);
    }
}

void CHMXChart::DrawYLabels(QPainter&, const ChartLayout&) const {}

void CHMXChart::DrawXLabels(QPainter& painter, const ChartLayout& layout) const {
    painter.setPen(Qt::black);
    painter.setFont(ArialPixels(static_cast<int>(1.2 * (layout.labelBand / 3))));
    for (const ChartLabel& label : model_.XLabelTexts(layout))
        painter.drawText(QPoint(label.x - 10, layout.plot.bottom + painter.fontMetrics().ascent()),
                         Text(label.text));
    if (model_.templateId == kBaseChartTemplate)
        painter.drawText(QPoint(layout.client.left + 50, layout.plot.bottom + 40),
                         "Click on any peak of the graph to get details");
    if (!model_.xCaption.empty()) {
        painter.setFont(ArialPixels(2 * (layout.labelBand / 3)));
        painter.drawText(QRect(QPoint(layout.chart.left - 10, layout.plot.bottom),
                               QPoint(layout.chart.right, layout.chart.bottom - 20)),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, Text(model_.xCaption));
    }
}

void CHMXChart::DrawDataset(QPainter& painter, const ChartLayout& layout, int curve, int slot) const {
    const ChartDataset& data = model_.curves[static_cast<std::size_t>(curve)];
    const QColor colour = ToQColor(data.colour);
    const ChartRect& plot = layout.plot;
    const int base = layout.ValueY(std::clamp(0.0, layout.min, layout.max));
    const ChartPolyline line = model_.LinePoints(layout, curve);
    if (data.style == kCurveLines) {
        painter.setPen(QPen(colour, data.PenSize()));
        for (std::size_t i = 1; i < line.points.size(); ++i)
            painter.drawLine(line.points[i - 1][0], line.points[i - 1][1], line.points[i][0],
                             line.points[i][1]);
        // A lone point has no line to be seen on.
        if (line.points.size() == 1) painter.drawEllipse(QPoint(line.points[0][0], line.points[0][1]), 2, 2);
        hotSpots_.insert(hotSpots_.end(), line.hotSpots.begin(), line.hotSpots.end());
    } else if (data.style == kCurveBars) {
        const int w = data.PenSize() * layout.Spacing(layout.maxPoints) / 20;
        for (const auto& p : line.points) {
            const int left = p[0] - w, right = p[0] + w + (w == 0 ? 1 : 0);
            painter.fillRect(QRect(QPoint(left, std::min(base, p[1])), QPoint(right, std::max(base, p[1]))),
                             colour);
        }
    } else if (data.style == kCurveArea && !line.points.empty()) {
        QPolygon polygon;
        polygon << QPoint(line.points.front()[0], base);
        for (const auto& p : line.points)
            polygon << QPoint(p[0], p[1]);
        polygon << QPoint(line.points.back()[0], base);
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawPolygon(polygon);
        painter.setBrush(Qt::NoBrush);
    } else {
        return;
    }
    if (model_.selected.size() == 1) {
        painter.setPen(Qt::black);
        painter.setFont(ArialPixels(12));
        painter.drawText(QPoint(plot.left - 10, plot.top - 20), Text(model_.curveTopTexts[curve]));
        painter.drawText(QPoint(plot.left - 10, plot.bottom - 20), Text(model_.curveBottomTexts[curve]));
    }
    painter.setPen(colour);
    painter.setFont(ArialPixels(15, true));
    const int ascent = painter.fontMetrics().ascent();
    const std::string& name = model_.curveNames[curve];
    if (slot < 5)
        painter.drawText(QPoint(layout.chart.left + 25, layout.title.top + 25 + 16 * slot + ascent),
                         Text(name));
    else
        painter.drawText(QPoint(layout.chart.left + layout.chart.Width() / 2 + 25,
                                layout.title.top + 25 + 16 * (slot - 5) + ascent),
                         Text(name));
}

} // namespace quarn
