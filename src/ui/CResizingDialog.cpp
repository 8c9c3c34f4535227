#include "ui/CResizingDialog.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QSizeGrip>

namespace quarn {

namespace {

// One direction: near and far edge (far exclusive), the old and new size and the ratio.
void Place(int mode, int& near, int& far, int oldSize, int newSize, double ratio) {
    const int change = newSize - oldSize;
    switch (mode) {
    case ResizeAnchor::kStretch:
        far += change;
        break;
    case ResizeAnchor::kMove:
        near += change;
        far += change;
        break;
    case ResizeAnchor::kProportional: {
        const int p = static_cast<int>(newSize * ratio / (ratio + 1));
        far = far - near + p;
        near = p;
        break;
    }
    default:
        break;
    }
}

} // namespace

QRect AnchoredRect(const ResizeAnchor& a, QSize oldSize, QSize newSize) {
    int left = a.rect.left(), right = a.rect.left() + a.rect.width();
    int top = a.rect.top(), bottom = a.rect.top() + a.rect.height();
    Place(a.horizontal, left, right, oldSize.width(), newSize.width(), a.horizontalRatio);
    Place(a.vertical, top, bottom, oldSize.height(), newSize.height(), a.verticalRatio);
    return QRect(left, top, right - left, bottom - top);
}

CResizingDialog::CResizingDialog(QWidget* parent) : QDialog(parent) {}

void CResizingDialog::SetResizable(bool width, bool height) {
    widthResizable_ = width;
    heightResizable_ = height;
    if (initialised_) ApplyLimits();
}

void CResizingDialog::ApplyLimits() {
    setMinimumSize(initialSize_);
    setMaximumWidth(widthResizable_ ? QWIDGETSIZE_MAX : initialSize_.width());
    setMaximumHeight(heightResizable_ ? QWIDGETSIZE_MAX : initialSize_.height());
}

void CResizingDialog::AddAnchoredControl(QWidget* control, int horizontal, int vertical) {
    if (control == nullptr) return;
    ResizeAnchor a;
    a.control = control;
    a.horizontal = horizontal;
    a.vertical = vertical;
    a.rect = control->geometry();
    const QSize size = stored_.isValid() ? stored_ : this->size();
    if (horizontal == ResizeAnchor::kProportional && size.width() != a.rect.left())
        a.horizontalRatio = double(a.rect.left()) / (size.width() - a.rect.left());
    if (vertical == ResizeAnchor::kProportional && size.height() != a.rect.top())
        a.verticalRatio = double(a.rect.top()) / (size.height() - a.rect.top());
    anchors_.push_back(a);
}

void CResizingDialog::OnInitDialog() {
    stored_ = size();
    initialSize_ = size();
    gripper_ = new QSizeGrip(this);
    gripper_->setObjectName(QStringLiteral("sizeGrip"));
    gripper_->adjustSize();
    gripper_->move(width() - gripper_->width(), height() - gripper_->height());
    gripper_->show();
    gripper_->raise();
    AddAnchoredControl(gripper_, ResizeAnchor::kMove, ResizeAnchor::kMove);
    initialised_ = true;
    ApplyLimits();
}

void CResizingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!initialised_) OnInitDialog();
}

void CResizingDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!initialised_ || anchors_.empty()) return;
    const QSize now = size();
    for (ResizeAnchor& a : anchors_) {
        const QRect r = AnchoredRect(a, stored_, now);
        if (r == a.rect) continue;
        a.control->setGeometry(r);
        a.rect = r;
    }
    stored_ = now;
}

} // namespace quarn
