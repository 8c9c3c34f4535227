// A small window that shows one chart picture stretched over its client area (the aspect ratio
// is not kept). A picture that does not load leaves it empty, without a message.
#pragma once

#include <QDialog>
#include <QImage>

#include <filesystem>

namespace quarn {

inline constexpr int kPagesChartViewer = 103;
inline constexpr int kPeriodChartViewer = 183;
inline constexpr int kInboundChartViewer = 196;

class CChartViewer : public QDialog {
  public:
    CChartViewer(const std::filesystem::path& picture, int templateId = kPagesChartViewer, QWidget* parent = nullptr);

    // "Chart -Nb of Minutes per Session" as the caption; set before the window is shown.
    void SetMinutesCaption(bool minutes);
    bool HasPicture() const { return !image_.isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int templateId_;
    QImage image_;
};

// The caption of a viewer template.
const char* ChartViewerCaption(int templateId, bool minutes);

} // namespace quarn
