/*
 * Checks what UpdateNotifications sends by reading back the calls that a mock notification daemon
 * logs. initTestCase starts the bus once, and init restarts the daemon before each test with a log
 * named after that test, so every count begins at zero. The tests then call the tell methods and
 * compare the number and text of the logged lines. What has been told is remembered through the
 * QSettings passed in, so each test has its own settings file, and two objects on one file stand
 * for two runs of a program.
 */
#include "PrivateBus.h"
#include "UpdateNotifications.h"

#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// The Notify calls the mock daemon logged, one line each.
QStringList notifyCalls(const QString &log)
{
    return PrivateBus::loggedCalls(log, QStringLiteral("Notify"));
}
} // namespace

// The notifications, against python3-dbusmock's notification daemon on a private session bus.
class UpdateNotificationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void saysWhatHappenedOncePerVersion();
    void quotesTheFeedAsTextNotMarkup();
    void withoutANotificationServiceNothingHappens();

private:
    std::unique_ptr<PrivateBus> m_bus;
    QTemporaryDir m_folder;
    // The log of the daemon serving the current test; init sets it anew.
    QString m_log;
};

void UpdateNotificationsTest::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), "dbus-daemon did not start: install dbus-daemon");
    m_bus->useBus();
    // The name expected later in the desktop-entry hint.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.solvane.Demo"));
}

void UpdateNotificationsTest::init()
{
    // The log is chosen when the daemon starts, so the one from the test before has to go first.
    m_bus->stop(kNotifications);
    m_log = m_folder.filePath(QStringLiteral("%1.log").arg(QTest::currentTestFunction()));
    QVERIFY2(m_bus->startTemplate(QStringLiteral("notification_daemon"), kNotifications, {}, m_log),
        "python3-dbusmock did not start: install python3-dbusmock");
}

void UpdateNotificationsTest::saysWhatHappenedOncePerVersion()
{
    QSettings settings(m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    {
        // The inner block ends this object's life before the second is made on the same settings,
        // as when a program quits and starts again.
        UpdateNotifications notifications(settings, QStringLiteral("Solvane Demo"));
        notifications.tellStaged(QStringLiteral("1.1.0"), QStringLiteral("1.1"));
        // The daemon is another process and writes its log in its own time, so the count is
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(notifyCalls(m_log).size(), 1, 5000);
        const QString call = notifyCalls(m_log).first();
        // In Notify's order: the program's name, 0 for replacing no earlier notification, no icon,
        // the title, the body and no actions.
        QVERIFY2(call.contains(QStringLiteral("Notify \"Solvane Demo\" 0 \"\" \"Solvane Demo 1.1 is ready\" \"The "
                                              "update is installed when you quit Solvane Demo.\" []")),
            qPrintable(call));
        // The closing -1 leaves it to the server how long the notification stays.
        QVERIFY2(call.contains(QStringLiteral("{\"desktop-entry\": \"org.solvane.Demo\"} -1")), qPrintable(call));
        // Another check, and the same version installed: nothing more.
        notifications.tellStaged(QStringLiteral("1.1.0"), QStringLiteral("1.1"));
        // Nothing is awaited for the silent calls: an extra Notify from them would push the later
        // counts past 2 and 3.
        notifications.tellInstalled(QStringLiteral("1.1.0"), QStringLiteral("1.1"));
    }
    // The next run remembers.
    UpdateNotifications notifications(settings, QStringLiteral("Solvane Demo"));
    notifications.tellStaged(QStringLiteral("1.1.0"), QStringLiteral("1.1"));
    notifications.tellCritical(QStringLiteral("1.2.0"), QStringLiteral("1.2"));
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls(m_log).size(), 2, 5000);
    QVERIFY2(notifyCalls(m_log).last().contains(QStringLiteral("\"A critical update for Solvane Demo\" \"Version 1.2 "
                                                               "fixes a critical problem. Install it as soon as you "
                                                               "can.\"")),
        qPrintable(notifyCalls(m_log).last()));
    // Waiting for the reply means the daemon has dealt with the call, so the count is compared at
    // once, without polling.
    notifications.tellInstalled(QStringLiteral("1.3.0"), QStringLiteral("1.3")).waitForFinished();
    QCOMPARE(notifyCalls(m_log).size(), 3);
    QVERIFY(notifyCalls(m_log).last().contains(QStringLiteral("\"Solvane Demo was updated to version 1.3\"")));
    // Leaves time for a surplus call to arrive before the last count.
    QTest::qWait(500);
    QCOMPARE(notifyCalls(m_log).size(), 3);
}

// A feed's version text is shown as it reads: a server that renders the body's markup fetches no
// image and shows no link from it.
void UpdateNotificationsTest::quotesTheFeedAsTextNotMarkup()
{
    // A file of its own: version 1.2.0 may already be remembered as told in the other test's
    // settings.
    QSettings settings(m_folder.filePath(QStringLiteral("markup.ini")), QSettings::IniFormat);
    // The ampersand in the name shows the difference between title and body: it stays as it is in
    // the title and is escaped in the body.
    UpdateNotifications notifications(settings, QStringLiteral("Solvane & Demo"));
    notifications.tellCritical(QStringLiteral("1.2.0"), QStringLiteral("1.2 <img src=\"https://example.org/x\"/>"));
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls(m_log).size(), 1, 5000);
    const QString call = notifyCalls(m_log).first();
    QVERIFY2(call.contains(QStringLiteral("\"A critical update for Solvane & Demo\" \"Version 1.2 &lt;img "
                                          "src=&quot;https://example.org/x&quot;/&gt; fixes a critical problem.")),
        qPrintable(call));
    notifications.tellStaged(QStringLiteral("1.3.0"), QStringLiteral("1.3"));
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls(m_log).size(), 2, 5000);
    // The program's name goes into the body too, so it is escaped there just like the feed's text.
    QVERIFY2(notifyCalls(m_log).last().contains(QStringLiteral("\"The update is installed when you quit Solvane &amp; "
                                                               "Demo.\"")),
        qPrintable(notifyCalls(m_log).last()));
}

void UpdateNotificationsTest::withoutANotificationServiceNothingHappens()
{
    // Undoes the start that init makes before every test.
    m_bus->stop(kNotifications);
    QSettings settings(m_folder.filePath(QStringLiteral("alone.ini")), QSettings::IniFormat);
    UpdateNotifications notifications(settings, QStringLiteral("Solvane Demo"));
    QDBusPendingCall call = notifications.tellStaged(QStringLiteral("1.1.0"), QStringLiteral("1.1"));
    // No one owns the name, so the pending call ends in an error that the caller can read or
    // ignore.
    call.waitForFinished();
    QVERIFY(call.isError());
}

QTEST_MAIN(UpdateNotificationsTest)
#include "tst_updatenotifications.moc"
