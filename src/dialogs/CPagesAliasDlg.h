// "Pages Aliases": readable names for the pages of the pages report, typed into the list or
// fetched from the site (the text between two tags of each page), saved into "aliases".
#pragma once

#include "ui/CResizingDialog.h"
#include <functional>
#include <string>

#include "util/PageAliases.h"

class QLineEdit;

namespace quarn {

class CDaoViewDoc;
class gxListCtrl;

class CPagesAliasDlg : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CPagesAliasDlg(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // Lists the pages of the pages report that filter shows ("*.*" all), at most 1,000.
    void FillList(const std::string& filter);
    void OnRedisplay();
    // Fetches the aliases of the selected rows off the GUI thread.
    void OnFetch();
    // Writes "aliases"; a failed write is reported and keeps the dialog open.
    void OnSave();
    bool Cancelled() const { return cancelled_; }

    // Fetches one page's text between the markers; 0 done, -1 failed (tests replace it).
    std::function<int(const std::string& url, const std::string& start, const std::string& end,
                      int occurrence, std::string& text)>
        fetchText;
    // Runs the fetch of all selected rows; false when cancelled (tests run it in place).
    std::function<bool(const std::function<void(const std::atomic<bool>&)>& work)> runInBackground;

    gxListCtrl* list() const { return list_; }
    QLineEdit* filter() const { return filter_; }
    QLineEdit* startTag() const { return start_; }
    QLineEdit* endTag() const { return end_; }
    QLineEdit* occurrence() const { return occurrence_; }
    QLineEdit* prefix() const { return prefix_; }
    const PageAliasMap& aliases() const { return aliases_; }

  public slots:
    void reject() override;

  private:
    CDaoViewDoc& doc_;
    PageAliasMap aliases_;
    bool cancelled_ = false;
    gxListCtrl* list_;
    QLineEdit* filter_;
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* occurrence_;
    QLineEdit* prefix_;
};

// The address of a page of the site: "http://www." + site + page, every byte outside the
// unreserved and path characters percent-encoded (no blank, CR or LF reaches the request).
std::string PageFetchUrl(const std::string& siteDomain, const std::string& page);

} // namespace quarn
