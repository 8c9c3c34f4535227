// "Defining Configuration": the program-wide settings and the current project's on four tabs.
// "Save" checks every page, then stores every setting; "Cancel" drops the edits (the choices
// the pages apply at once stay).
#pragma once

#include <QTabWidget>

#include "ui/CResizingDialog.h"

namespace quarn {

class CDaoViewDoc;
class CGlobalConfigChild1;
class CGlobalConfigChild2;
class CGlobalConfigChild3;
class CGlobalConfigChild4;
class QuarnStartup;

// The tab strip and its four pages; the keyboard switches pages as the mouse does.
class CGLobalConfigTabCtrl : public QTabWidget {
  public:
    CGLobalConfigTabCtrl(CDaoViewDoc& doc, QWidget* parent);
    CGlobalConfigChild1* SetupPage() const { return setup_; }
    CGlobalConfigChild2* EnginesPage() const { return engines_; }
    CGlobalConfigChild3* SpidersPage() const { return spiders_; }
    CGlobalConfigChild4* SourcesPage() const { return sources_; }

  private:
    CGlobalConfigChild1* setup_;
    CGlobalConfigChild2* engines_;
    CGlobalConfigChild3* spiders_;
    CGlobalConfigChild4* sources_;
};

class CGlobalConfigDlg : public CResizingDialog {
  public:
    explicit CGlobalConfigDlg(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // Validates, saves and closes; a refused page or a failed save keeps the dialog open.
    void OnSave();

    CGLobalConfigTabCtrl* tabs() const { return tabs_; }

  private:
    CDaoViewDoc& doc_;
    CGLobalConfigTabCtrl* tabs_;
};

// Offers Configuration > Global > Parameters to the main window.
void InstallGlobalConfigCommand(QuarnStartup& startup);

} // namespace quarn
