// "Internal Search Engine": where the site's own search page is and how its query carries the
// keywords; the document's command saves what the dialog leaves.
#pragma once

#include <QDialog>
#include <functional>

#include "config/ProjectLists.h"

class QComboBox;
class QLineEdit;

namespace quarn {

class CDaoViewDoc;

class CInternalSEngine : public QDialog, public InternalSearchEngineEditor {
    Q_OBJECT
public:
    explicit CInternalSEngine(QWidget* parent = nullptr);

    // InternalSearchEngineEditor: shows values, runs the dialog; true after "Save", values then
    // hold the edits.
    bool Edit(InternalSearchEngine& values) override;
    // Runs the dialog once its fields are filled (tests script it; by default modally).
    std::function<void(CInternalSEngine&)> runDialog;

    void OnSave();
    bool saved() const { return saved_; }

    QLineEdit* location() const { return location_; }
    QLineEdit* textBefore() const { return cond_; }
    QLineEdit* separator() const { return sep_; }
    QLineEdit* secondVariable() const { return cond2_; }
    QComboBox* link() const { return link_; }

private:
    bool saved_ = false;
    InternalSearchEngine values_;
    QLineEdit* location_;
    QLineEdit* cond_;
    QLineEdit* sep_;
    QLineEdit* cond2_;
    QComboBox* link_;
};

// F5 on the internal search queries report: loads the settings, runs the dialog and saves them.
void RunInternalSearchEngine(CDaoViewDoc& doc, QWidget* parent,
                             const std::function<void(CInternalSEngine&)>& runDialog = {});

} // namespace quarn
