// "Search Engines", the second page of the global settings: the engines with their patterns,
// keyword parameters and languages; engines can be switched off and on, added and removed,
// and a language filter keeps only one language's engines enabled when saved.
#pragma once

#include <QWidget>
#include <vector>

#include "config/SearchEngineDef.h"

class QAction;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class CGlobalConfigChild2 : public QWidget {
  public:
    explicit CGlobalConfigChild2(CDaoViewDoc& doc, QWidget* parent = nullptr);

    bool EnginesChanged() const;
    const std::vector<SearchEngineEntry>& Rows() const { return rows_; }

    void OnLanguageFilter(int index);
    void OnAddEngine();
    void OnDeleteEngine();
    // Sets the menu entries for the selected row; false without a selection.
    bool PrepareMenu();

    QTableWidget* list() const { return list_; }
    QComboBox* filterCombo() const { return filter_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* patternEdit() const { return pattern_; }
    QLineEdit* keywordEdit() const { return keywords_; }
    QComboBox* languageCombo() const { return language_; }
    QAction* deactivateAction() const { return deactivate_; }
    QAction* reactivateAction() const { return reactivate_; }

  private:
    // The row shown at list position, -1 when none.
    int RowAtListPosition(int position) const;
    void ShowRows();
    void AppendRow(const SearchEngineEntry& row);
    void ToggleSelected();

    CDaoViewDoc& doc_;
    std::vector<SearchEngineEntry> rows_;
    int builtin_;
    QTableWidget* list_;
    QComboBox* filter_;
    QLineEdit* name_;
    QLineEdit* pattern_;
    QLineEdit* keywords_;
    QComboBox* language_;
    QAction* deactivate_;
    QAction* reactivate_;
};

} // namespace quarn
