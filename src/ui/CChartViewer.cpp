#include "ui/CChartViewer.h"

#include <QPainter>

namespace quarn {

const char* ChartViewerCaption(int templateId, bool minutes) {
    if (minutes) return "Chart -Nb of Minutes per Session";
    switch (templateId) {
    case kPeriodChartViewer: return "Chart -Traffic by Periods";
    case kInboundChartViewer: return "Chart -Nb Hits and Inbound Clicks";
    default: return "Chart -Nb of Pages Visited Afterward";
    }
}

CChartViewer::CChartViewer(const std::filesystem::path& picture, int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
    setWindowTitle(ChartViewerCaption(templateId, false));
    image_.load(QString::fromStdString(picture.string()));
    resize(572, 358);
}

void CChartViewer::SetMinutesCaption(bool minutes) { setWindowTitle(ChartViewerCaption(templateId_, minutes)); }

void CChartViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect().adjusted(6, 6, -6, -6);
    painter.setPen(Qt::darkGray);
    painter.drawRect(frame.adjusted(-1, -1, 0, 0));
    if (!image_.isNull()) painter.drawImage(frame, image_);
}

} // namespace quarn
