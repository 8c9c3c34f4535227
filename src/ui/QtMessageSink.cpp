#include "ui/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace quarn {
namespace {

MsgAnswer ShowOnGuiThread(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
    QMessageBox box;
    box.setTextFormat(Qt::PlainText); // texts carry log lines: never markup
    box.setText(text);
    box.setWindowTitle(caption);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MsgButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Retry:
        return MsgAnswer::Retry;
    default:
        return MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer QtMessageSink::Show(const std::string& text, const std::string& caption, MsgIcon icon,
                              MsgButtons buttons) {
    const QString t = QString::fromStdString(text);
    const QString c = QString::fromStdString(caption.empty() ? std::string("Quarn") : caption);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return ShowOnGuiThread(t, c, icon, buttons);
    MsgAnswer answer = MsgAnswer::Cancel;
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnGuiThread(t, c, icon, buttons); }, Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace quarn
