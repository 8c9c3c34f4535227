// The caption line over the report list: the text it shows and the title text that wins at the
// next initial update of the line.
#pragma once

#include <functional>
#include <string>

namespace quarn {

class CaptionModel {
  public:
    // The caption (8-bit text) is shown at once.
    void SetCaption(std::string text) {
        caption_ = std::move(text);
        Show(caption_);
    }
    const std::string& GetCaption() const { return caption_; }
    // Kept for the next initial update; the line does not change now.
    void SetTitleText(std::string text) { title_ = std::move(text); }
    const std::string& GetTitleText() const { return title_; }
    // The line's initial update: the title text when one is set, otherwise the caption.
    void InitialUpdate() { Show(title_.empty() ? caption_ : title_); }
    // What the line shows now.
    const std::string& Shown() const { return shown_; }
    // The window that draws the line (may be empty).
    std::function<void(const std::string&)> onShow;

  private:
    void Show(const std::string& text) {
        shown_ = text;
        if (onShow) onShow(shown_);
    }
    std::string caption_;
    std::string title_;
    std::string shown_;
};

} // namespace quarn
