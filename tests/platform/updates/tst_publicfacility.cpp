#include "KeyListFixture.h"
#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"

#include <memory>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sodium.h>
#include <SolvaneUpdates/UpdateFacility.h>

using Solvane::UpdateFacility;
using Solvane::UpdatePrompt;

namespace {

// What was logged while a LogCapture lived: "category: message" a line.
QStringList capturedLog;

// Keeps what is logged, in place of printing it, for as long as it lives.
class LogCapture
{
public:
    LogCapture()
        : m_before(qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            capturedLog.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
        }))
    {
        capturedLog.clear();
    }
    ~LogCapture() { qInstallMessageHandler(m_before); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

private:
    QtMessageHandler m_before;
};

} // namespace

// The library's public face as an application has it: deleted from its own signals, called from
// the wrong thread, given a key it cannot use, and going while a release unpacks.
class PublicFacilityTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deletedFromItsOwnSignals_data();
    void deletedFromItsOwnSignals();
    void callsFromAnotherThreadAreRefused_data();
    void callsFromAnotherThreadAreRefused();
    void anUnusableKeyIsRefused_data();
    void anUnusableKeyIsRefused();
    void aKeyListIsCheckedWhenTheFacilityIsMade_data();
    void aKeyListIsCheckedWhenTheFacilityIsMade();
    void refusedCallsReturnFalseWithTheReason_data();
    void refusedCallsReturnFalseWithTheReason();
    void eventsComeAfterTheirState();
    void errorsComeWithACodeToBranchOn_data();
    void errorsComeWithACodeToBranchOn();
    void stateIsPropertiesThatNotify();
    void aCancelledCheckNotifiesThatCheckingEnded();
    void goingWhileAReleaseUnpacksKeepsTheInstalledVersion();

private:
    std::unique_ptr<UpdateFacility> makeFacility();
    // Serves the application at `version` with `entries` added, in a signed feed.
    void serveOffer(const QString &version, const QList<ArchiveEntry> &extra = {});
    // Serves a feed of `items`, signed by `keys` at `signedAt` for 14 days.
    void serveFeed(const QByteArray &items, const QList<SigningKey> &keys, const QDateTime &signedAt);
    QString root() const { return m_folder->filePath(QStringLiteral("app")); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<LoopbackHttpServer> m_server;
    SigningKey m_key = SigningKey::generate();
};

void PublicFacilityTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_server = std::make_unique<LoopbackHttpServer>();
    writeFolder(root(), applicationFolder(QStringLiteral("1.0.0")));
}

void PublicFacilityTest::cleanup()
{
    m_server.reset();
    m_settings.reset();
    m_folder.reset();
}

std::unique_ptr<UpdateFacility> PublicFacilityTest::makeFacility()
{
    UpdateFacility::Options options;
    options.applicationName = QStringLiteral("Solvane Demo");
    options.runningVersion = QStringLiteral("1.0.0");
    options.publicKey = m_key.publicKeyBase64;
    options.installFolder = root();
    options.relaunch = false;
    options.showDialogs = false;
    options.quitOnTerminationSignals = false;
    options.settings = m_settings.get();
    options.cacheFolder = m_folder->filePath(QStringLiteral("cache"));
    auto facility = std::make_unique<UpdateFacility>(options);
    if (!facility->setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml"))))
        qFatal("the loopback feed was refused: %s", qPrintable(facility->errorString()));
    return facility;
}

void PublicFacilityTest::serveOffer(const QString &version, const QList<ArchiveEntry> &extra)
{
    const QByteArray archive = makeTarGz(applicationFolder(version) + extra);
    m_server->serve(QStringLiteral("/app.tar.gz"), { .body = archive });
    const QByteArray item = "<item><upd:version>" + version.toUtf8() + "</upd:version><enclosure url=\""
        + m_server->url(QStringLiteral("/app.tar.gz")).toEncoded() + "\" length=\"" + QByteArray::number(archive.size())
        + "\" upd:edSignature=\"" + m_key.signBase64(archive) + "\"/></item>";
    serveFeed(item, { m_key }, QDateTime::currentDateTimeUtc());
}

void PublicFacilityTest::serveFeed(const QByteArray &items, const QList<SigningKey> &keys, const QDateTime &signedAt)
{
    const QByteArray feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                            "xmlns:upd=\"urn:solvane:update\"><channel>"
        + items + "</channel></rss>\n";
    m_server->serve(
        QStringLiteral("/dist/appcast.xml"), { .body = signFeed(feed, keys, signedAt, signedAt.addDays(14)) });
}

void PublicFacilityTest::deletedFromItsOwnSignals_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("updateEvent, as the check starts") << "checking-for-update";
    QTest::newRow("updateEvent, as an update is found") << "update-available";
    QTest::newRow("the prompt's changed, as the offer shows") << "changed";
    QTest::newRow("the prompt's installRequested") << "installRequested";
    QTest::newRow("the prompt's cancelRequested, as a check is cancelled") << "cancelRequested";
    QTest::newRow("checkingChanged, as the check starts") << "checking 1";
    QTest::newRow("checkingChanged, as the check ends") << "checking 0";
    QTest::newRow("stagedVersionChanged, as a release is made ready") << "stagedVersionChanged";
    QTest::newRow("errorOccurred, as a check fails") << "errorOccurred";
}

// An application may delete the facility in a slot of any of its signals: it goes at once from the
// application's view, and its engine once the signal has returned, without waiting on itself.
void PublicFacilityTest::deletedFromItsOwnSignals()
{
    QFETCH(QString, signal);
    serveOffer(QStringLiteral("2.0"));
    if (signal == u"errorOccurred")
        m_server->serve(
            QStringLiteral("/dist/appcast.xml"), { .status = 500, .body = "down", .contentType = "text/plain" });
    UpdateFacility *facility = makeFacility().release();
    const QPointer<UpdatePrompt> prompt = facility->prompt();
    bool deleted = false;
    const auto deleteFacility = [&] {
        if (deleted)
            return;
        deleted = true;
        delete facility;
    };
    if (signal == u"changed") {
        connect(prompt, &UpdatePrompt::changed, this, [&] {
            if (prompt->stage() == UpdatePrompt::UpdateAvailable)
                deleteFacility();
        });
    } else if (signal == u"installRequested") {
        connect(prompt, &UpdatePrompt::installRequested, this, deleteFacility);
    } else if (signal == u"cancelRequested") {
        connect(prompt, &UpdatePrompt::cancelRequested, this, deleteFacility);
    } else if (signal.startsWith(u"checking ")) {
        connect(facility, &UpdateFacility::checkingChanged, this, [&] {
            if (QStringLiteral("checking %1").arg(facility->isChecking()) == signal)
                deleteFacility();
        });
    } else if (signal == u"stagedVersionChanged") {
        connect(facility, &UpdateFacility::stagedVersionChanged, this, deleteFacility);
    } else if (signal == u"errorOccurred") {
        connect(facility, &UpdateFacility::errorOccurred, this, deleteFacility);
    } else {
        connect(facility, &UpdateFacility::updateEvent, this, [&](const QString &name) {
            if (name == signal)
                deleteFacility();
        });
    }
    QVERIFY(facility->checkNow(
        signal == u"cancelRequested" ? UpdateFacility::CheckMode::Foreground : UpdateFacility::CheckMode::Background));
    if (signal == u"cancelRequested") {
        QCOMPARE(prompt->stage(), UpdatePrompt::Checking);
        prompt->cancel();
    } else if (signal == u"installRequested") {
        QTRY_COMPARE(prompt->stage(), UpdatePrompt::UpdateAvailable);
        prompt->installUpdate();
    } else if (signal == u"stagedVersionChanged") {
        QTRY_COMPARE(prompt->stage(), UpdatePrompt::UpdateAvailable);
        prompt->installOnQuit();
    }
    QTRY_VERIFY(deleted);
    // Its engine, which owns the prompt, goes too, and nothing of it is left to run.
    QTRY_VERIFY(prompt.isNull());
    QTest::qWait(200);
    QCOMPARE(runProgram(QDir(root()).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
}

void PublicFacilityTest::callsFromAnotherThreadAreRefused_data()
{
    QTest::addColumn<QString>("call");
    for (const char *call : { "setFeedAddress", "checkNow", "setCheckInterval", "UpdateFacility" })
        QTest::newRow(call) << call;
}

void PublicFacilityTest::callsFromAnotherThreadAreRefused()
{
    QFETCH(QString, call);
    const std::unique_ptr<UpdateFacility> facility = makeFacility();
    const QString errorBefore = facility->errorString();
    QSignalSpy errors(facility.get(), qOverload<const QString &>(&UpdateFacility::error));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("from a thread other than the application's")));
    bool taken = true;
    QString madeThereRefusal;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        if (call == u"setFeedAddress")
            taken = facility->setFeedAddress(QUrl(QStringLiteral("https://updates.example.org/dist/appcast.xml")));
        else if (call == u"checkNow")
            taken = facility->checkNow(UpdateFacility::CheckMode::Background);
        else if (call == u"setCheckInterval")
            taken = facility->setCheckInterval(7200);
        else {
            UpdateFacility another({});
            taken = another.checkNow(UpdateFacility::CheckMode::Background);
            madeThereRefusal = another.errorString();
        }
    }));
    thread->start();
    QVERIFY(thread->wait(10000));
    QVERIFY(!taken);
    QVERIFY(!facility->isChecking());
    // Nothing of the facility's own is touched from there.
    QCOMPARE(facility->errorString(), errorBefore);
    QCOMPARE(errors.size(), 0);
    if (call == u"UpdateFacility")
        QVERIFY2(madeThereRefusal.contains(QLatin1String("from a thread other than the application's")),
            qPrintable(madeThereRefusal));
}

void PublicFacilityTest::anUnusableKeyIsRefused_data()
{
    QVERIFY(sodium_init() >= 0);
    QTest::addColumn<QByteArray>("key");
    // The publisher's key plus a point of order two: libsodium alone would check signatures with
    // it, OpenSSL would not, so neither does.
    const QByteArray key = QByteArray::fromBase64(m_key.publicKeyBase64);
    QByteArray orderTwo(32, char(0xff));
    orderTwo[0] = char(0xec);
    orderTwo[31] = char(0x7f);
    QByteArray mixed(32, '\0');
    QVERIFY(crypto_core_ed25519_add(reinterpret_cast<unsigned char *>(mixed.data()),
                reinterpret_cast<const unsigned char *>(key.constData()),
                reinterpret_cast<const unsigned char *>(orderTwo.constData()))
        == 0);
    QTest::newRow("of mixed order") << mixed.toBase64();
    QTest::newRow("of order two") << orderTwo.toBase64();
    QTest::newRow("31 bytes") << key.left(31).toBase64();
    QTest::newRow("not base64") << QByteArray("not a key");
}

void PublicFacilityTest::anUnusableKeyIsRefused()
{
    QFETCH(QByteArray, key);
    UpdateFacility::Options options;
    options.publicKey = key;
    options.settings = m_settings.get();
    options.quitOnTerminationSignals = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("update key")));
    UpdateFacility facility(options);
    QVERIFY2(facility.errorString().contains(QLatin1String("update key")), qPrintable(facility.errorString()));
    // Such a facility does nothing, and says why at every call.
    QSignalSpy errors(&facility, qOverload<const QString &>(&UpdateFacility::error));
    QVERIFY(!facility.setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml"))));
    QVERIFY(!facility.checkNow(UpdateFacility::CheckMode::Foreground));
    QVERIFY(!facility.setCheckInterval(3600));
    QCOMPARE(errors.size(), 3);
    QVERIFY(errors.at(2).at(0).toString().contains(QLatin1String("update key")));
    QVERIFY(facility.prompt());
    QCOMPARE(facility.prompt()->stage(), UpdatePrompt::Hidden);
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
}

void PublicFacilityTest::aKeyListIsCheckedWhenTheFacilityIsMade_data()
{
    QTest::addColumn<QByteArray>("keyList");
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<QString>("refusal"); // empty: taken
    const SigningKey root = SigningKey::generate();
    const KeyListContent content { 1, QDateTime::currentDateTimeUtc().addDays(30), { root }, 1,
        { SigningKey::generate() }, { SigningKey::generate() }, 1 };
    const QByteArray list = keyListDocument(content, { root });
    QTest::newRow("a key list signed by its root") << list << QByteArray() << QString();
    QTest::newRow("a key list and a public key")
        << list << m_key.publicKeyBase64 << QStringLiteral("has both a public key and a key list");
    QTest::newRow("a key list its root did not sign") << keyListDocument(content,
        { SigningKey::generate() }) << QByteArray() << QStringLiteral("is not signed by its own root keys");
    QTest::newRow("no key list") << QByteArray("{}") << QByteArray()
                                 << QStringLiteral("The key list in UpdateFacility::Options::setKeyList() is refused");
}

void PublicFacilityTest::aKeyListIsCheckedWhenTheFacilityIsMade()
{
    QFETCH(QByteArray, keyList);
    QFETCH(QByteArray, publicKey);
    QFETCH(QString, refusal);
    UpdateFacility::Options options;
    options.setKeyList(keyList);
    options.publicKey = publicKey;
    options.settings = m_settings.get();
    options.quitOnTerminationSignals = false;
    if (!refusal.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(refusal)));
    UpdateFacility facility(options);
    QVERIFY2(facility.errorString().contains(refusal), qPrintable(facility.errorString()));
    QCOMPARE(facility.setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml"))), refusal.isEmpty());
}

void PublicFacilityTest::refusedCallsReturnFalseWithTheReason_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ftp feed") << "setFeedAddress"
                              << "ftp://127.0.0.1/dist/appcast.xml"
                              << "refused";
    QTest::newRow("user information") << "setFeedAddress"
                                      << "https://me:secret@example.org/appcast.xml"
                                      << "refused";
    // Neither the log nor the reason repeats a password, however the address is wrong.
    QTest::newRow("user information, no host") << "setFeedAddress"
                                               << "https://me:secret@/appcast.xml"
                                               << "refused";
    QTest::newRow("user information, no scheme") << "setFeedAddress"
                                                 << "//me:secret@example.org/appcast.xml"
                                                 << "refused";
    QTest::newRow("http elsewhere") << "setFeedAddress"
                                    << "http://example.org/appcast.xml"
                                    << "refused";
    QTest::newRow("no address") << "setFeedAddress"
                                << ""
                                << "refused";
    QTest::newRow("check without a feed") << "checkNow"
                                          << ""
                                          << "No update feed address is set";
    QTest::newRow("interval too short") << "setCheckInterval"
                                        << "5"
                                        << "is refused";
    QTest::newRow("negative interval") << "setCheckInterval"
                                       << "-3600"
                                       << "is refused";
    QTest::newRow("interval past a year") << "setCheckInterval"
                                          << "31622401"
                                          << "is refused";
}

// No call throws: a refusal is the return value, errorString() and the error signal, and it
// changes nothing.
void PublicFacilityTest::refusedCallsReturnFalseWithTheReason()
{
    QFETCH(QString, call);
    QFETCH(QString, argument);
    QFETCH(QString, reason);
    UpdateFacility::Options options;
    options.installFolder = root();
    options.settings = m_settings.get();
    options.quitOnTerminationSignals = false;
    options.showDialogs = false;
    UpdateFacility facility(options);
    QSignalSpy errors(&facility, qOverload<const QString &>(&UpdateFacility::error));
    bool taken = true;
    {
        // Logged on the library's category too, for an application that handles no error().
        const LogCapture log;
        if (call == u"setFeedAddress")
            taken = facility.setFeedAddress(QUrl(argument));
        else if (call == u"checkNow")
            taken = facility.checkNow(UpdateFacility::CheckMode::Foreground);
        else
            taken = facility.setCheckInterval(argument.toLongLong());
        QCOMPARE(capturedLog,
            QStringList { QStringLiteral("solvane.updates: %1 was refused: %2").arg(call, facility.errorString()) });
    }
    QVERIFY(!taken);
    QVERIFY2(facility.errorString().contains(reason), qPrintable(facility.errorString()));
    QVERIFY2(!facility.errorString().contains(u"secret"), qPrintable(facility.errorString()));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), facility.errorString());
    QVERIFY(!facility.isChecking());
    QCOMPARE(facility.prompt()->stage(), UpdatePrompt::Hidden);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^checkNow was refused")));
    QVERIFY(!facility.checkNow(UpdateFacility::CheckMode::Background)); // still no feed: nothing was set
}

// Each event comes once the state it tells of is set, by name and as the enum alike: a slot reads
// the failure at "error", the prompt's message at "update-not-available", the offer at
// "update-available".
void PublicFacilityTest::eventsComeAfterTheirState()
{
    std::unique_ptr<UpdateFacility> facility = makeFacility();
    QStringList seen;
    connect(facility.get(), &UpdateFacility::eventOccurred, this, [&](UpdateFacility::Event event) {
        const QString name = UpdateFacility::eventName(event);
        if (event == UpdateFacility::Event::Error)
            seen << name + QLatin1Char(':') + facility->errorString() + QLatin1Char('|')
                    + facility->prompt()->message();
        else if (event == UpdateFacility::Event::UpdateNotAvailable)
            seen << name + QLatin1Char(':') + facility->prompt()->message();
        else if (event == UpdateFacility::Event::UpdateAvailable)
            seen << name + QLatin1Char(':') + facility->prompt()->newVersion();
        else if (event == UpdateFacility::Event::CheckingForUpdate)
            seen << name + QLatin1Char(':')
                    + (facility->isChecking() ? QStringLiteral("checking") : QStringLiteral("idle"));
        else
            seen << name;
    });
    QStringList names;
    connect(facility.get(), &UpdateFacility::updateEvent, this, [&](const QString &name) { names << name; });

    // A server that fails: the reason is there at "error".
    m_server->serve(
        QStringLiteral("/dist/appcast.xml"), { .status = 500, .body = "down", .contentType = "text/plain" });
    QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Foreground));
    QTRY_VERIFY(!facility->isChecking());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), QStringLiteral("checking-for-update:checking"));
    QVERIFY2(seen.at(1).startsWith(QLatin1String("error:")) && !facility->errorString().isEmpty()
            && seen.at(1) == QStringLiteral("error:%1|%2").arg(facility->errorString(), facility->prompt()->message()),
        qPrintable(seen.at(1)));

    // Up to date: the message is set.
    seen.clear();
    serveOffer(QStringLiteral("1.0.0"));
    QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Foreground));
    QTRY_VERIFY(!facility->isChecking());
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen.at(1).startsWith(QLatin1String("update-not-available:")) && seen.at(1).size() > 30,
        qPrintable(seen.at(1)));

    // An offer: the prompt shows it.
    seen.clear();
    serveOffer(QStringLiteral("2.0"));
    QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Background));
    QTRY_VERIFY(!facility->isChecking());
    QCOMPARE(seen.last(), QStringLiteral("update-available:2.0"));
    QCOMPARE(names.size(), 6);
    QCOMPARE(names.last(), QStringLiteral("update-available"));
}

void PublicFacilityTest::errorsComeWithACodeToBranchOn_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<UpdateFacility::Error>("error");
    QTest::addColumn<bool>("installs"); // the fault shows once the offer is installed on quit
    using Error = UpdateFacility::Error;
    QTest::newRow("a refused call") << "interval of five seconds" << Error::CallRefusedError << false;
    QTest::newRow("a server that fails") << "status 500" << Error::NetworkError << false;
    QTest::newRow("a feed that is no appcast") << "unclosed channel" << Error::FeedInvalidError << false;
    QTest::newRow("a feed signed by another key") << "another key" << Error::SignatureError << false;
    QTest::newRow("a feed past its validity") << "signed 20 days ago" << Error::StaleFeedError << false;
    QTest::newRow("a release that is not there") << "archive 404" << Error::DownloadError << true;
    QTest::newRow("a release that is not the one signed") << "archive changed" << Error::InstallError << true;
}

// A caller branches on error(); errorOccurred() gives the code with the reason, and the older
// error() signal still follows with the reason alone.
void PublicFacilityTest::errorsComeWithACodeToBranchOn()
{
    QFETCH(QString, fault);
    QFETCH(UpdateFacility::Error, error);
    QFETCH(bool, installs);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (fault == u"status 500")
        m_server->serve(
            QStringLiteral("/dist/appcast.xml"), { .status = 500, .body = "down", .contentType = "text/plain" });
    else if (fault == u"unclosed channel")
        serveFeed("<item>", { m_key }, now);
    else if (fault == u"another key")
        serveFeed({}, { SigningKey::generate() }, now);
    else if (fault == u"signed 20 days ago")
        serveFeed({}, { m_key }, now.addDays(-20));
    else
        serveOffer(QStringLiteral("2.0"));
    if (fault == u"archive 404")
        m_server->serve(QStringLiteral("/app.tar.gz"), { .status = 404, .body = "gone", .contentType = "text/plain" });
    else if (fault == u"archive changed")
        m_server->serve(QStringLiteral("/app.tar.gz"), { .body = makeTarGz(applicationFolder(QStringLiteral("6.6"))) });

    std::unique_ptr<UpdateFacility> facility = makeFacility();
    QCOMPARE(facility->error(), UpdateFacility::Error::NoError);
    QSignalSpy occurred(facility.get(), &UpdateFacility::errorOccurred);
    QSignalSpy messages(facility.get(), qOverload<const QString &>(&UpdateFacility::error));
    QSignalSpy errorChanges(facility.get(), &UpdateFacility::errorChanged);
    QSignalSpy reasonChanges(facility.get(), &UpdateFacility::errorStringChanged);
    // The code is there where the reason is: in the error event's slots.
    UpdateFacility::Error atTheEvent = UpdateFacility::Error::NoError;
    connect(facility.get(), &UpdateFacility::eventOccurred, this, [&](UpdateFacility::Event event) {
        if (event == UpdateFacility::Event::Error)
            atTheEvent = facility->error();
    });
    if (fault == u"interval of five seconds") {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^setCheckInterval was refused")));
        QVERIFY(!facility->setCheckInterval(5));
        atTheEvent = facility->error(); // a refusal is no event
    } else {
        QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Background));
    }
    if (installs) {
        QTRY_COMPARE(facility->prompt()->stage(), UpdatePrompt::UpdateAvailable);
        QVERIFY(facility->prompt()->installOnQuit());
    }
    QTRY_COMPARE(occurred.size(), 1);
    QCOMPARE(occurred.at(0).at(0).value<UpdateFacility::Error>(), error);
    QCOMPARE(occurred.at(0).at(1).toString(), facility->errorString());
    QCOMPARE(facility->error(), error);
    QCOMPARE(facility->property("error").value<UpdateFacility::Error>(), error);
    QCOMPARE(atTheEvent, error);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), facility->errorString());
    QCOMPARE(errorChanges.size(), 1);
    QCOMPARE(reasonChanges.size(), 1);
}

// What a view binds to: each property notifies once as its value changes, and not when a call is
// refused or sets what was there.
void PublicFacilityTest::stateIsPropertiesThatNotify()
{
    for (const char *name : { "checking", "stagedVersion", "error", "errorString", "feedAddress", "checkInterval" }) {
        const QMetaProperty property
            = UpdateFacility::staticMetaObject.property(UpdateFacility::staticMetaObject.indexOfProperty(name));
        QVERIFY2(property.isValid() && property.hasNotifySignal(), name);
        QCOMPARE(property.notifySignal().name(), QByteArray(name) + "Changed");
    }

    std::unique_ptr<UpdateFacility> facility = makeFacility();
    QCOMPARE(facility->property("feedAddress").toUrl(), m_server->url(QStringLiteral("/dist/appcast.xml")));
    QSignalSpy addressChanges(facility.get(), &UpdateFacility::feedAddressChanged);
    QVERIFY(facility->setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^setFeedAddress was refused")));
    QVERIFY(!facility->setFeedAddress(QUrl(QStringLiteral("ftp://127.0.0.1/appcast.xml"))));
    QCOMPARE(addressChanges.size(), 0);
    QCOMPARE(facility->feedAddress(), m_server->url(QStringLiteral("/dist/appcast.xml")));

    QCOMPARE(facility->property("checkInterval").toLongLong(), 0);
    QSignalSpy intervalChanges(facility.get(), &UpdateFacility::checkIntervalChanged);
    QVERIFY(facility->setCheckInterval(7200));
    QVERIFY(facility->setCheckInterval(7200));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^setCheckInterval was refused")));
    QVERIFY(!facility->setCheckInterval(5));
    QCOMPARE(intervalChanges.size(), 1);
    QCOMPARE(facility->checkInterval(), 7200);

    // A check, then a release made ready for the quit: each value is set before the event that tells
    // of it, and its notify signal comes between the two.
    serveOffer(QStringLiteral("2.0"));
    QStringList told;
    connect(facility.get(), &UpdateFacility::checkingChanged, this,
        [&] { told << QStringLiteral("checking %1").arg(facility->isChecking()); });
    connect(facility.get(), &UpdateFacility::stagedVersionChanged, this,
        [&] { told << QStringLiteral("staged %1").arg(facility->stagedVersion()); });
    connect(facility.get(), &UpdateFacility::updateEvent, this, [&](const QString &name) { told << name; });
    QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Background));
    QCOMPARE(told, QStringList { QStringLiteral("checking 1") });
    QTRY_COMPARE(facility->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QVERIFY(facility->prompt()->installOnQuit());
    QTRY_VERIFY(told.contains(QStringLiteral("update-downloaded")));
    QCOMPARE(told,
        (QStringList { QStringLiteral("checking 1"), QStringLiteral("checking-for-update"),
            QStringLiteral("checking 0"), QStringLiteral("update-available"), QStringLiteral("staged 2.0"),
            QStringLiteral("full-update"), QStringLiteral("update-downloaded") }));
    QCOMPARE(facility->property("stagedVersion").toString(), QStringLiteral("2.0"));
    QCOMPARE(facility->property("error").value<UpdateFacility::Error>(), UpdateFacility::Error::CallRefusedError);
}

// A check cancelled from the prompt ends with no event of its own; `checking` still says it ended.
void PublicFacilityTest::aCancelledCheckNotifiesThatCheckingEnded()
{
    serveOffer(QStringLiteral("2.0"));
    m_server->serve(QStringLiteral("/dist/appcast.xml"), { .body = "never sent", .delayMs = 120000 });
    std::unique_ptr<UpdateFacility> facility = makeFacility();
    QSignalSpy checkingChanges(facility.get(), &UpdateFacility::checkingChanged);
    QSignalSpy events(facility.get(), &UpdateFacility::eventOccurred);
    QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Foreground));
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(facility->prompt()->stage(), UpdatePrompt::Checking);
    QVERIFY(facility->prompt()->cancel());
    QTRY_COMPARE(checkingChanges.size(), 2);
    QVERIFY(!facility->isChecking());
    QCOMPARE(events.size(), 1); // checking-for-update only
}

// Unpacking runs on a worker thread and cannot be stopped; a facility that goes meanwhile (as at the
// quit) waits for it, then keeps the installed version rather than swapping in what nobody waits for.
void PublicFacilityTest::goingWhileAReleaseUnpacksKeepsTheInstalledVersion()
{
    serveOffer(QStringLiteral("2.0"), { { QStringLiteral("share/large"), QByteArray(400 * 1024 * 1024, '\0') } });
    std::unique_ptr<UpdateFacility> facility = makeFacility();
    QVERIFY(facility->checkNow(UpdateFacility::CheckMode::Foreground));
    QTRY_COMPARE_WITH_TIMEOUT(facility->prompt()->stage(), UpdatePrompt::UpdateAvailable, 10000);
    facility->prompt()->installUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(facility->prompt()->stage(), UpdatePrompt::Installing, 60000);
    facility.reset();
    QCOMPARE(runProgram(QDir(root()).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
    QCOMPARE(QDir(m_folder->path()).entryList({ QStringLiteral(".app.update-*") }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

QTEST_MAIN(PublicFacilityTest)
#include "tst_publicfacility.moc"
