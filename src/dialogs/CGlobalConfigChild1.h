// "Setup Variables", the first page of the global settings: session time-out, query policy,
// word sets, debug mode, click path, character set, time zone, sub-domains, cookies, the
// tracking file and the reusable-address and file-extension lists. Most values wait for the
// dialog's "Save"; the query policy and its lists, the virtual hosts, the alphanumeric cookie,
// the Arabic answer, the advanced cookie parameters and the debug mode act at once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/FileTypeEntry.h"

class QAction;
class QComboBox;
class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class CGlobalConfigChild1 : public QWidget {
  public:
    explicit CGlobalConfigChild1(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // Runs the sub-dialogs (virtual hosts, advanced cookie parameters, query lists); tests
    // drive them instead of the modal run.
    std::function<int(QDialog&)> runModal;

    // The checks of "Save": cookie names without "=", a time-out that fits. false with message.
    bool ValidateCookieNames(std::string& message);
    bool ValidatePage(std::string& message);
    std::optional<int32_t> GetSessionTimeoutSeconds() const;
    bool AolRangesChanged() const;
    bool FileTypesChanged() const;

    bool ClickPath() const { return clickPath_; }
    int32_t WordSetMinimum() const { return wordSetMinimum_; }
    const std::string& CookieName() const { return cookieName_; }
    const std::string& SessionCookieName() const { return sessionCookieName_; }
    int QueryMode() const { return queryMode_; }
    int32_t TimeZone() const { return timeZone_; }
    std::string TrackingFile() const;
    bool SubDomain() const { return subDomain_ != 0; }
    bool Unicode() const { return charset_ != 0; }
    const std::vector<std::string>& AolRanges() const { return aolRanges_; }
    const std::vector<FileTypeEntry>& FileTypes() const { return fileRows_; }

    void OnQueryPolicyChange(int index);
    void OnCharsetChange(int index);
    void OnDebugChange(int index);
    void OnSubDomainChange(int index);
    void OnConfigureCookies();
    void OnAddReusableAddress();
    void OnDeleteReusableAddress();
    void OnAddFileType();
    void OnDeleteFileType();
    // Greys the present type's entry of the file-type menu; false without a selected row.
    bool PrepareTypeMenu();

    QLineEdit* timeOutEdit() const { return timeOut_; }
    QComboBox* subDomainCombo() const { return subDomains_; }
    QComboBox* queryPolicyCombo() const { return queryPolicy_; }
    QLineEdit* wordSetEdit() const { return wordSet_; }
    QComboBox* debugCombo() const { return debug_; }
    QLineEdit* debugFileEdit() const { return debugFile_; }
    QComboBox* clickPathCombo() const { return clickPathCombo_; }
    QComboBox* charsetCombo() const { return charsetCombo_; }
    QComboBox* timeZoneCombo() const { return timeZoneCombo_; }
    QLineEdit* cookieEdit() const { return cookie_; }
    QComboBox* alphanumCombo() const { return alphanum_; }
    QLineEdit* sessionCookieEdit() const { return sessionCookie_; }
    QPushButton* configureButton() const { return configure_; }
    QLineEdit* trackingEdit() const { return tracking_; }
    QLineEdit* reusableEdit() const { return reusableEdit_; }
    QListWidget* reusableList() const { return reusableList_; }
    QTableWidget* fileTypeList() const { return fileList_; }
    QComboBox* fileTypeCombo() const { return fileType_; }
    QLineEdit* extensionEdit() const { return extension_; }
    QAction* pageAction() const { return pageAction_; }
    QAction* fileAction() const { return fileAction_; }
    QAction* resourceAction() const { return resourceAction_; }

  private:
    int RunModal(QDialog& dialog);
    void RefillFileTypes();
    void SetSelectedType(const char* kind);
    void ShowTypeMenu(const QPoint& at);

    CDaoViewDoc& doc_;
    std::string cookieName_;
    std::string sessionCookieName_;
    std::vector<std::string> aolRanges_;
    bool alphanumChoice_ = false;
    int32_t wordSetMinimum_ = 0;
    bool clickPath_ = false;
    int charset_ = 0;
    std::string trackingFile_;
    bool trackingEdited_ = false;
    int32_t timeZone_ = 0;
    int subDomain_ = 0;
    std::vector<FileTypeEntry> fileRows_;
    std::vector<FileTypeEntry> fileCopy_;
    int queryMode_ = 1;
    int queryPosition_ = 0; // the position the stored policy shows

    QLineEdit* timeOut_;
    QComboBox* subDomains_;
    QComboBox* queryPolicy_;
    QLineEdit* wordSet_;
    QComboBox* debug_;
    QLineEdit* debugFile_;
    QComboBox* clickPathCombo_;
    QComboBox* charsetCombo_;
    QComboBox* timeZoneCombo_;
    QLineEdit* cookie_;
    QComboBox* alphanum_;
    QLineEdit* sessionCookie_;
    QPushButton* configure_;
    QLineEdit* tracking_;
    QLineEdit* reusableEdit_;
    QListWidget* reusableList_;
    QTableWidget* fileList_;
    QComboBox* fileType_;
    QLineEdit* extension_;
    QAction* pageAction_;
    QAction* fileAction_;
    QAction* resourceAction_;
};

} // namespace quarn
