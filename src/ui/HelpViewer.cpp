#include "ui/HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QHelpEngineCore>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <system_error>

namespace quarn {

namespace {

const QString kNamespace = QStringLiteral("org.quarn.help");

QString ToQString(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A help engine over one help file; its collection file lives in a private temporary folder so
// that nothing beside the data folder's files is written.
class HelpFile {
  public:
    explicit HelpFile(const std::filesystem::path& helpFile) {
        if (!dir_.isValid()) return;
        engine_ = std::make_unique<QHelpEngineCore>(dir_.filePath(QStringLiteral("quarn.qhc")));
        engine_->setReadOnly(false);
        if (!engine_->setupData()) return;
        const QString file = ToQString(helpFile);
        if (QHelpEngineCore::namespaceName(file) != kNamespace) return;
        ok_ =
            engine_->registerDocumentation(file) || engine_->registeredDocumentations().contains(kNamespace);
    }
    QByteArray Page(const QString& page) const {
        if (!ok_) return {};
        return engine_->fileData(Url(page));
    }
    // The pages of the help file in file order ("index.html", ...).
    QStringList Pages() const {
        QStringList pages;
        if (!ok_) return pages;
        for (const QUrl& url : engine_->files(kNamespace, QString(), QStringLiteral("html")))
            pages << url.path().section(QLatin1Char('/'), -1);
        return pages;
    }
    static QUrl Url(const QString& page) {
        return QUrl(QStringLiteral("qthelp://%1/doc/%2").arg(kNamespace, page));
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<QHelpEngineCore> engine_;
    bool ok_ = false;
};

class HelpBrowser final : public QTextBrowser {
  public:
    explicit HelpBrowser(const std::filesystem::path& helpFile) : help_(helpFile) {
        setWindowTitle(QStringLiteral("Quarn Help"));
        resize(700, 560);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == QLatin1String("qthelp")) {
            QString page = name.path();
            if (page.startsWith(QLatin1String("/doc/"))) page = page.mid(5);
            return help_.Page(page);
        }
        if (name.isRelative()) return help_.Page(name.path());
        return QTextBrowser::loadResource(type, name);
    }
    void Open(const QString& page) { setSource(HelpFile::Url(page)); }

  private:
    HelpFile help_;
};

QPointer<HelpBrowser>& TheBrowser() {
    static QPointer<HelpBrowser> browser;
    return browser;
}

} // namespace

std::filesystem::path ShippedHelpFile() {
    std::error_code ec;
#ifdef QUARN_BUILT_HELP_FILE
    const std::filesystem::path built(QUARN_BUILT_HELP_FILE);
    if (std::filesystem::is_regular_file(built, ec)) return built;
#endif
    if (QCoreApplication::instance())
        return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / kHelpFileName;
    return {};
}

bool EnsureHelpFile(const std::filesystem::path& dataFolder, const std::filesystem::path& source) {
    const std::filesystem::path target = dataFolder / kHelpFileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(target, ec)) return true;
    if (!source.empty() && std::filesystem::is_regular_file(source, ec))
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    return std::filesystem::is_regular_file(target, ec);
}

QByteArray ReadHelpPage(const std::filesystem::path& helpFile, const QString& page) {
    HelpFile help(helpFile);
    return help.Page(page);
}

QString FindHelpPage(const std::filesystem::path& helpFile, const QString& text) {
    HelpFile help(helpFile);
    for (const QString& page : help.Pages()) {
        const QString html = QString::fromUtf8(help.Page(page));
        // The words of the page, not its markup.
        QString plain = html;
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        if (plain.contains(text, Qt::CaseInsensitive)) return page;
    }
    return {};
}

void ShowHelp(const std::filesystem::path& helpFile, const QString& page) {
    QPointer<HelpBrowser>& browser = TheBrowser();
    if (!browser) browser = new HelpBrowser(helpFile);
    browser->Open(page);
    browser->show();
    browser->raise();
}

} // namespace quarn
