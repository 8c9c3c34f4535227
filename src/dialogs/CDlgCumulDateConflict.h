// "Cumulative Project - Conflict": a log starts before the end of what a cumulative project
// already holds; discard its older lines or insert all of them.
#pragma once

#include "ui/CResizingDialog.h"
#include <string>

class QRadioButton;

namespace quarn {

class CDlgCumulDateConflict : public CResizingDialog {
    Q_OBJECT
  public:
    // lastProcessed: the project's last processed time as "2008/3/2 7:5:9".
    explicit CDlgCumulDateConflict(const std::string& lastProcessed, QWidget* parent = nullptr);

    // -1 no choice (also after OK without one, and after Cancel), 0 discard the older lines,
    // 1 insert all records.
    int Choice() const { return choice_; }

    QRadioButton* discardOlder() const { return discard_; }
    QRadioButton* insertAll() const { return insert_; }

  public slots:
    void reject() override;

  private:
    int choice_ = -1;
    QRadioButton* discard_;
    QRadioButton* insert_;
};

} // namespace quarn
