#include "dialogs/CDlgRawLogItems.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "clickpath/RawLogLines.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "reports/NotFoundReports.h"

namespace quarn {

CDlgRawLogItems::CDlgRawLogItems(const std::filesystem::path& file, std::int32_t first, std::int32_t last,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("rawLogLines"));
    setWindowTitle(QStringLiteral("Raw Log Lines"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("raw log lines"), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lines"));
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 320);
    const auto lines = ReadRawLogLines(file, first, last);
    if (!lines) {
        ShowMessage(kLinesNotKeptMessage);
        return;
    }
    for (const std::string& line : *lines)
        list_->addItem(QString::fromStdU16String(AnsiToUtf16(line)));
    ready_ = true;
}

} // namespace quarn
