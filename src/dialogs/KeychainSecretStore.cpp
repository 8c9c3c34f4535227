#include "dialogs/KeychainSecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace quarn {
namespace {

const QString kService = QStringLiteral("Quarn");

// Runs a keyring job to its end or to the time-out; true when it finished without error.
bool Run(QKeychain::Job& job, const std::string& key, std::chrono::milliseconds timeout) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

} // namespace

bool KeychainSecretStore::Store(const std::string& key, const std::u16string& secret) {
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(QString::fromUtf16(secret.data(), static_cast<qsizetype>(secret.size())));
    return Run(job, key, timeout_);
}

std::optional<std::u16string> KeychainSecretStore::Load(const std::string& key) {
    QKeychain::ReadPasswordJob job(kService);
    if (!Run(job, key, timeout_)) return std::nullopt;
    const QString text = job.textData();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

bool KeychainSecretStore::Remove(const std::string& key) {
    QKeychain::DeletePasswordJob job(kService);
    return Run(job, key, timeout_);
}

} // namespace quarn
