#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"

#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

// What the QML tests beside this file bind a facility to: a loopback server with a signed feed and
// a real release, an installed version 1.0.0 in a folder of its own, and settings of the test's.
class BindingsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl feedAddress READ feedAddress CONSTANT)
    Q_PROPERTY(QString publicKey READ publicKey CONSTANT)
    Q_PROPERTY(QString installFolder READ installFolder CONSTANT)
    Q_PROPERTY(QString cacheFolder READ cacheFolder CONSTANT)

public:
    QUrl feedAddress() const { return m_server->url(QStringLiteral("/dist/appcast.xml")); }
    QString publicKey() const { return QString::fromLatin1(m_key.publicKeyBase64); }
    QString installFolder() const { return m_folder.filePath(QStringLiteral("app")); }
    QString cacheFolder() const { return m_folder.filePath(QStringLiteral("cache")); }

    // The feed answers `status`, with no feed.
    Q_INVOKABLE void serveFailure(int status)
    {
        m_server->serve(
            QStringLiteral("/dist/appcast.xml"), { .status = status, .body = "down", .contentType = "text/plain" });
    }

    // The feed offers the application at `version`, signed as the publisher's tool signs it.
    Q_INVOKABLE void serveOffer(const QString &version)
    {
        const QByteArray archive = makeTarGz(applicationFolder(version));
        m_server->serve(QStringLiteral("/app.tar.gz"), { .body = archive });
        const QByteArray feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:upd=\"urn:solvane:update\">"
                                "<channel><item><upd:version>"
            + version.toUtf8() + "</upd:version><enclosure url=\""
            + m_server->url(QStringLiteral("/app.tar.gz")).toEncoded() + "\" length=\""
            + QByteArray::number(archive.size()) + "\" upd:edSignature=\"" + m_key.signBase64(archive)
            + "\"/></item></channel></rss>\n";
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_server->serve(
            QStringLiteral("/dist/appcast.xml"), { .body = signFeed(feed, { m_key }, now, now.addDays(14)) });
    }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Solvane Tests"));
        QCoreApplication::setApplicationName(QStringLiteral("Facility Bindings"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        // The facility of the QML keeps its state in the default settings: the test's own, here.
        QSettings::setPath(
            QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("settings")));
        writeFolder(installFolder(), applicationFolder(QStringLiteral("1.0.0")));
        m_server = std::make_unique<LoopbackHttpServer>();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(SOLVANE_QML_IMPORT_FOLDER));
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), this);
    }

    void cleanupTestCase() { m_server.reset(); }

private:
    QTemporaryDir m_folder;
    SigningKey m_key = SigningKey::generate();
    std::unique_ptr<LoopbackHttpServer> m_server;
};

QUICK_TEST_MAIN_WITH_SETUP(facilitybindings, BindingsFixture)
#include "tst_facilitybindings.moc"
