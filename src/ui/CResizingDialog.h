// The base of the dialogs whose controls follow the size of the window: a size grip in the
// bottom-right corner, the first shown size as the minimum, and anchored controls that stretch,
// move or keep their place in proportion when the dialog is resized.
#pragma once

#include <QDialog>
#include <vector>

class QSizeGrip;

namespace quarn {

// One registered control and its rule for each direction.
struct ResizeAnchor {
    enum Mode : int { kNone = 0, kStretch = 1, kMove = 2, kProportional = 3 };
    QWidget* control = nullptr;
    int horizontal = kNone;
    int vertical = kNone;
    QRect rect;                 // the control's rectangle as of the last layout
    double horizontalRatio = 0; // proportional: left / (width - left) at registration
    double verticalRatio = 0;   // proportional: top / (height - top) at registration
};

// The rectangle of an anchored control after the dialog went from oldSize to newSize: stretch
// moves the far edge by the change, move both edges, proportional puts the near edge at the
// registered share of the new size (truncated) and keeps the control's size.
QRect AnchoredRect(const ResizeAnchor& anchor, QSize oldSize, QSize newSize);

class CResizingDialog : public QDialog {
  public:
    explicit CResizingDialog(QWidget* parent = nullptr);

    // A dimension that is not resizable stays at its first shown size.
    void SetResizable(bool width, bool height);
    // Registers a control placed outside a layout; call it from OnInitDialog after the base's.
    void AddAnchoredControl(QWidget* control, int horizontal, int vertical);
    QSizeGrip* Gripper() const { return gripper_; }
    QSize InitialSize() const { return initialSize_; }
    const std::vector<ResizeAnchor>& Anchors() const { return anchors_; }

  protected:
    // Runs once, when the dialog is first shown: records its size as the minimum and places
    // the grip. Dialogs that register controls override it and call this first.
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ApplyLimits();

    std::vector<ResizeAnchor> anchors_; // the grip's entry first
    QSize stored_;
    QSize initialSize_;
    bool widthResizable_ = true;
    bool heightResizable_ = true;
    QSizeGrip* gripper_ = nullptr;
    bool initialised_ = false;
};

} // namespace quarn
