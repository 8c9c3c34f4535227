// The caption line over the report list: a read-only one-line view of the document's caption.
#pragma once

#include <QLineEdit>

namespace quarn {

class CaptionModel;

class CMyTextView final : public QLineEdit {
  public:
    // Shows what model shows from now on; the model must outlive the view.
    explicit CMyTextView(CaptionModel& model, QWidget* parent = nullptr);
    ~CMyTextView() override;
    // The initial update: the model's title text when set, else its caption.
    void OnInitialUpdate();

  private:
    CaptionModel& model_;
};

} // namespace quarn
