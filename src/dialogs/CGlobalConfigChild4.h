// "Define other PPC sources", the fourth page of the global settings: the tags that mark paid
// clicks of referrers other than the recognised advertising network (project table
// OtherPPCSrc, rewritten by the dialog's "Save").
#pragma once

#include <QWidget>
#include <vector>

#include "config/ProjectSettingTables.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class CGlobalConfigChild4 : public QWidget {
  public:
    explicit CGlobalConfigChild4(CDaoViewDoc& doc, QWidget* parent = nullptr);

    std::vector<OtherPpcSource> GetSourceRows() const;

    void OnSourceChange(int index);
    void OnAddSource();
    void OnDeleteSource();

    QComboBox* sourceCombo() const { return source_; }
    QComboBox* typeCombo() const { return type_; }
    QLineEdit* tagEdit() const { return tag_; }
    QTableWidget* list() const { return list_; }

  private:
    QComboBox* source_;
    QComboBox* type_;
    QLineEdit* tag_;
    QTableWidget* list_;
};

} // namespace quarn
