// The user's spider definitions, in two forms: the "Spiders" page of the global settings
// (add and remove; the dialog's "Save" stores them) and the dialog "Adding a spider" opened
// from the visitor list with a proposed search string and address (one addition, then it
// closes; the caller saves).
#pragma once

#include <list>
#include <string>

#include "config/SpiderCollections.h"
#include "ui/CResizingDialog.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class CGlobalConfigChild3 : public CResizingDialog {
  public:
    CGlobalConfigChild3(CDaoViewDoc& doc, bool dialogForm, QWidget* parent = nullptr);

    void SetProposedSearchPattern(const std::string& text);
    void SetProposedAddress(const std::string& text);
    void SetProposedFirstAddress(const std::string& text);
    void SetProposedLastAddress(const std::string& text);

    std::list<SpiderDefinition> GetNewSpiders() const;
    const std::list<SpiderDefinition>& RemovedSpiders() const { return removed_; }
    bool Modified() const { return modified_; }

    void OnAddSpider();
    void OnDeleteSpiders();

    QTableWidget* list() const { return list_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* patternEdit() const { return pattern_; }
    QLineEdit* firstEdit() const { return first_; }
    QLineEdit* lastEdit() const { return last_; }
    QPushButton* deleteButton() const { return delete_; }

  private:
    void ShowDefinitions();
    void ShowProposals();

    std::list<SpiderDefinition> definitions_;
    std::list<SpiderDefinition> removed_;
    bool dialogForm_;
    bool patternProposed_ = false;
    std::string proposedPattern_;
    std::string proposedAddress_;
    std::string proposedFirst_;
    std::string proposedLast_;
    bool modified_ = false;
    QTableWidget* list_;
    QLineEdit* name_;
    QLineEdit* pattern_;
    QLineEdit* first_;
    QLineEdit* last_;
    QPushButton* delete_;
};

} // namespace quarn
