#include "ui/CMyTextView.h"

#include "app/CaptionModel.h"
#include "platform/Ansi.h"

namespace quarn {

CMyTextView::CMyTextView(CaptionModel& model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setReadOnly(true);
    setFrame(false);
    setObjectName(QStringLiteral("captionLine"));
    model_.onShow = [this](const std::string& text) {
        setText(QString::fromStdU16String(AnsiToUtf16(text)));
    };
    setText(QString::fromStdU16String(AnsiToUtf16(model_.Shown())));
}

CMyTextView::~CMyTextView() { model_.onShow = nullptr; }

void CMyTextView::OnInitialUpdate() { model_.InitialUpdate(); }

} // namespace quarn
