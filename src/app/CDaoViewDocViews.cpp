#include "app/CDaoViewDoc.h"

#include "platform/Ansi.h"

namespace quarn {

void CDaoViewDoc::UpdateKeyHelpLine() {
    viewFlags.reportId = currentReportId;
    Ui().SetStatusText(AnsiToUtf16(KeyHelpText(viewFlags)));
}

void CDaoViewDoc::UpdateReferrerKeyHelpLine() { UpdateKeyHelpLine(); }

void CDaoViewDoc::SetReferrerHelpMode(std::uint8_t mode) {
    if (viewFlags.goalValue == mode) return;
    viewFlags.goalValue = mode;
    UpdateReferrerKeyHelpLine();
    UpdateKeyHelpLine();
}

void CDaoViewDoc::SetSelectedNodeFlag3(bool country) {
    const bool cleared = viewFlags.country && !country;
    viewFlags.country = country;
    if (cleared) Ui().RefreshReportList();
}

void CDaoViewDoc::RefreshViews() { Ui().RefreshViews(); }

void CDaoViewDoc::RefreshReportView() {
    reportCaption.SetTitleText({});
    Ui().RefreshReportList();
}

} // namespace quarn
