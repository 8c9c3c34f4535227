#include "ui/QuarnApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/QtMessageSink.h"

namespace quarn {

QuarnStartup::QuarnStartup() : sink_(std::make_unique<QtMessageSink>()) {
    SetMessageSink(sink_.get());
    dataFolder_ = DataFolder();
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    if (ec || !std::filesystem::is_directory(dataFolder_)) {
        ShowMessage("Cannot create the data folder:\r\n" + dataFolder_.string(), MsgIcon::Stop);
        return;
    }
    doc_ = std::make_unique<CDaoViewDoc>(dataFolder_);
    if (!doc_->LoadGlobalConfig()) return;   // the boxes have said why; the program ends
    doc_->LoadOrganisations();
    window_ = std::make_unique<QMainWindow>();
    window_->setWindowTitle(QStringLiteral("Quarn"));
    window_->resize(1024, 720);
    ok_ = true;
}

QuarnStartup::~QuarnStartup() {
    window_.reset();
    doc_.reset();
    SetMessageSink(nullptr);
}

int RunQuarn(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZELM"));
    QApplication::setApplicationName(QStringLiteral("Quarn"));
    QuarnStartup startup;
    if (!startup.ok()) return 1;
    startup.mainWindow()->show();
    return QApplication::exec();
}

} // namespace quarn
