// "Raw Log Lines": the log lines behind one row of the 404-error detail, as the log held them.
#pragma once

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QListWidget;

namespace quarn {

class CDlgRawLogItems : public QDialog {
    Q_OBJECT
  public:
    // Reads the lines at once; when there are none the message says the lines were not kept
    // and Ready() is false (the caller then does not show the window).
    CDlgRawLogItems(const std::filesystem::path& file, std::int32_t first, std::int32_t last,
                    QWidget* parent = nullptr);
    bool Ready() const { return ready_; }
    QListWidget& List() const { return *list_; }

  private:
    QListWidget* list_ = nullptr;
    bool ready_ = false;
};

} // namespace quarn
