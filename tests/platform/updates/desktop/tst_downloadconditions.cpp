/*
 * Puts mock system services into a chosen state, then checks what reason DownloadConditions gives
 * for waiting and when it emits cleared. initTestCase starts one private bus that the later tests
 * share, bringAbout sets up the services on it, and the tests that use them then make their own
 * DownloadConditions. Services outlive the test or row that started them, so the set-up has to
 * stop what must be absent as well as start what must be present. The same executable has a second
 * mode in which main prints the answer for the bus named by its environment; the last test runs it
 * as a child process.
 */
#include "AwaitTask.h"
#include "DownloadConditions.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNetworkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
// Each of these two strings serves as the bus name and as the interface name; the object paths
// differ too and are written out in bringAbout.
const QString kOldProfiles = QStringLiteral("net.hadess.PowerProfiles");
const QString kNewProfiles = QStringLiteral("org.freedesktop.UPower.PowerProfiles");

// NetworkManager's NMMetered.
enum Metered : uint { Unknown = 0, Yes = 1, No = 2, GuessYes = 3, GuessNo = 4, NoNetworkManager = 99 };
// The name the power profiles are served under. bringAbout leaves at most one of the two on the
// bus.
enum Profiles { NoProfiles, OldName, NewName };

// Asks for the state anew at each call, so a check that retries can see a late change. An empty
// string means that nothing holds the download back.
QString whyWaitNow(DownloadConditions &conditions)
{
    return whyAutomaticDownloadsWait(awaitTask(conditions.readState()));
}
} // namespace
// Lets QTest carry a Profiles value in a table column. The macro specialises a Qt template, so it
// has to stand at global scope, after the anonymous namespace has closed.
Q_DECLARE_METATYPE(Profiles)

// Whether an automatic download waits, against python3-dbusmock's NetworkManager, UPower and
// power-profiles-daemon on a private bus, state by state.
class DownloadConditionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitsForTheNetworkAndThePower_data();
    void waitsForTheNetworkAndThePower();
    void tellsWhenTheReasonHasGone();
    void othersSignalsCannotHoldTheDownloadBack();
    void changesThatKeepComingCannotHoldTheDownloadBack();
    void withoutASystemBusNothingWaits();

private:
    void bringAbout(uint metered, Profiles profiles, const QString &profile, bool upower, bool onBattery,
        bool batteryPresent, double percentage, uint warningLevel);

    // Made in initTestCase and kept until the test object goes, so a service started in one test
    // is still served in the next unless it is stopped.
    std::unique_ptr<PrivateBus> m_bus;
};

// If a check fails here, QTest runs none of the test functions, so they may take a running bus for
// granted.
void DownloadConditionsTest::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), "dbus-daemon did not start: install dbus-daemon");
    // Qt opens its shared bus connections at first use and keeps them, so the bus has to be chosen
    // before the first DownloadConditions is made.
    m_bus->useBus();
}

// Reaches the wanted state from whatever the last row or test left behind: stops, starts where not
// yet served, then sets properties. A failed QVERIFY returns from this function only, so a caller
// has to ask QTest::currentTestFailed() to stop as well.
void DownloadConditionsTest::bringAbout(uint metered, Profiles profiles, const QString &profile, bool upower,
    bool onBattery, bool batteryPresent, double percentage, uint warningLevel)
{
    // NoNetworkManager is the test's own value and is never written to the Metered property: it
    // takes the service off the bus.
    if (metered == NoNetworkManager) {
        m_bus->stop(kNetworkManager);
    } else {
        // A mock that is already served is kept and only gets the new value; it is started again
        // only after a row has stopped it.
        if (!m_bus->isServed(kNetworkManager)) {
            QVERIFY2(m_bus->startTemplate(QStringLiteral("networkmanager"), kNetworkManager),
                "python3-dbusmock did not start: install python3-dbusmock");
        }
        QVERIFY(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, QStringLiteral("Metered"),
            QVariant::fromValue(metered)));
    }
    // NoProfiles and NewName both stop the older name here, and NoProfiles then stops the newer
    // one too. Otherwise a service left from an earlier row could give the answer.
    m_bus->stop(profiles == OldName ? kNewProfiles : kOldProfiles);
    if (profiles == NoProfiles)
        m_bus->stop(kNewProfiles);
    if (profiles == OldName) {
        if (!m_bus->isServed(kOldProfiles))
            QVERIFY(m_bus->startTemplate(QStringLiteral("power_profiles_daemon"), kOldProfiles));
        QVERIFY(m_bus->setProperty(kOldProfiles, QStringLiteral("/net/hadess/PowerProfiles"), kOldProfiles,
            QStringLiteral("ActiveProfile"), profile));
    }
    if (profiles == NewName) {
        // The template of bookworm's dbusmock has only the older name: the same property on a bare object.
        if (!m_bus->isServed(kNewProfiles))
            QVERIFY(m_bus->startObject(
                kNewProfiles, QStringLiteral("/org/freedesktop/UPower/PowerProfiles"), kNewProfiles));
        QVERIFY(m_bus->setProperty(kNewProfiles, QStringLiteral("/org/freedesktop/UPower/PowerProfiles"), kNewProfiles,
            QStringLiteral("ActiveProfile"), profile));
    }
    // Without UPower the four battery arguments have no effect, so rows may pass anything for
    // them.
    if (!upower) {
        m_bus->stop(kUPower);
        return;
    }
    if (!m_bus->isServed(kUPower))
        QVERIFY(m_bus->startTemplate(QStringLiteral("upower"), kUPower));
    // OnBattery belongs to UPower's own object, the other three to the display device, which sums
    // up the batteries. The changes go out one by one, but callers make their DownloadConditions
    // after this returns, so it does not watch a half-set state.
    QVERIFY(m_bus->setProperty(kUPower, kUPowerPath, kUPower, QStringLiteral("OnBattery"), onBattery));
    QVERIFY(m_bus->setProperty(kUPower, kDisplayDevice, kDeviceInterface, QStringLiteral("IsPresent"), batteryPresent));
    QVERIFY(m_bus->setProperty(kUPower, kDisplayDevice, kDeviceInterface, QStringLiteral("Percentage"), percentage));
    QVERIFY(m_bus->setProperty(
        kUPower, kDisplayDevice, kDeviceInterface, QStringLiteral("WarningLevel"), QVariant::fromValue(warningLevel)));
}

// The columns up to warningLevel are bringAbout's arguments in its order. Every row gives the
// whole state, though the rows run in this order on the same bus.
void DownloadConditionsTest::waitsForTheNetworkAndThePower_data()
{
    QTest::addColumn<uint>("metered");
    QTest::addColumn<Profiles>("profiles");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("upower");
    QTest::addColumn<bool>("onBattery");
    QTest::addColumn<bool>("batteryPresent");
    QTest::addColumn<double>("percentage");
    QTest::addColumn<uint>("warningLevel"); // 1 none, 3 low, 4 critical
    QTest::addColumn<QString>("waitsFor"); // a word of the reason; empty: downloads now

    // Stands both for no profile name and for no reason to wait.
    const QString none;
    const QString metered = QStringLiteral("metered");
    // Both the profile to set and the word expected in the reason.
    const QString saver = QStringLiteral("power-saver");
    const QString battery = QStringLiteral("battery is low");
    // The network.
    QTest::newRow("metered: yes") << uint(Yes) << NoProfiles << none << false << false << false << 0. << 1u << metered;
    QTest::newRow("metered: guess yes") << uint(GuessYes) << NoProfiles << none << false << false << false << 0. << 1u
                                        << metered;
    QTest::newRow("metered: no") << uint(No) << NoProfiles << none << false << false << false << 0. << 1u << none;
    QTest::newRow("metered: guess no") << uint(GuessNo) << NoProfiles << none << false << false << false << 0. << 1u
                                       << none;
    // Only a yes or a guessed yes holds the download back: an unknown state counts as not metered.
    QTest::newRow("metered: unknown") << uint(Unknown) << NoProfiles << none << false << false << false << 0. << 1u
                                      << none;
    QTest::newRow("no NetworkManager") << uint(NoNetworkManager) << NoProfiles << none << false << false << false << 0.
                                       << 1u << none;
    // The row before stopped NetworkManager, so bringAbout starts a new one here. Moved elsewhere,
    // the row would no longer check that a service which returns is heard again.
    QTest::newRow("metered again, after NetworkManager came back")
        << uint(Yes) << NoProfiles << none << false << false << false << 0. << 1u << metered;
    // The power profile, by either name.
    QTest::newRow("power-saver") << uint(No) << OldName << saver << false << false << false << 0. << 1u << saver;
    QTest::newRow("balanced") << uint(No) << OldName << QStringLiteral("balanced") << false << false << false << 0.
                              << 1u << none;
    QTest::newRow("performance") << uint(No) << OldName << QStringLiteral("performance") << false << false << false
                                 << 0. << 1u << none;
    // The older name is stopped before this row is read, so the reason can come only from the
    // newer one.
    QTest::newRow("power-saver, by the newer name")
        << uint(No) << NewName << saver << false << false << false << 0. << 1u << saver;
    QTest::newRow("balanced, by the newer name")
        << uint(No) << NewName << QStringLiteral("balanced") << false << false << false << 0. << 1u << none;
    // The battery.
    QTest::newRow("on battery, 80%") << uint(No) << OldName << QStringLiteral("balanced") << true << true << true << 80.
                                     << 1u << none;
    QTest::newRow("on battery, 20%") << uint(No) << OldName << QStringLiteral("balanced") << true << true << true << 20.
                                     << 1u << none;
    // The limit lies between this row and the one before: 20% still downloads and 19% waits, both
    // with the warning level at none.
    QTest::newRow("on battery, 19%") << uint(No) << OldName << QStringLiteral("balanced") << true << true << true << 19.
                                     << 1u << battery;
    QTest::newRow("on battery, 5%") << uint(No) << OldName << QStringLiteral("balanced") << true << true << true << 5.
                                    << 1u << battery;
    // The warning level is enough by itself: 40% is well above the limit, yet level 3 makes the
    // download wait.
    QTest::newRow("on battery, 40% but UPower warns low")
        << uint(No) << OldName << QStringLiteral("balanced") << true << true << true << 40. << 3u << battery;
    QTest::newRow("on battery, critical")
        << uint(No) << OldName << QStringLiteral("balanced") << true << true << true << 3. << 4u << battery;
    // The same 5% waits on battery; on mains power the charge does not count.
    QTest::newRow("on AC, 5%") << uint(No) << OldName << QStringLiteral("balanced") << true << false << true << 5. << 1u
                               << none;
    // The charge of 0 is below the limit, but without a battery present it is not a reason.
    QTest::newRow("on battery with none present (a UPS)")
        << uint(No) << OldName << QStringLiteral("balanced") << true << true << false << 0. << 1u << none;
    // Several at once: the network is named first.
    QTest::newRow("metered, power-saver, low battery")
        << uint(Yes) << OldName << saver << true << true << true << 5. << 4u << metered;
    // Nothing to ask.
    QTest::newRow("no service at all") << uint(NoNetworkManager) << NoProfiles << none << false << false << false << 0.
                                       << 1u << none;
}

void DownloadConditionsTest::waitsForTheNetworkAndThePower()
{
    QFETCH(uint, metered);
    QFETCH(Profiles, profiles);
    QFETCH(QString, profile);
    QFETCH(bool, upower);
    QFETCH(bool, onBattery);
    QFETCH(bool, batteryPresent);
    QFETCH(double, percentage);
    QFETCH(uint, warningLevel);
    QFETCH(QString, waitsFor);
    bringAbout(metered, profiles, profile, upower, onBattery, batteryPresent, percentage, warningLevel);
    // A failed set-up has already been reported; going on would only add a misleading second
    // failure.
    if (QTest::currentTestFailed())
        return;
    // Both branches below read the state again at each try. The reason need only contain the
    // expected word, so its wording may change around it.
    DownloadConditions conditions;
    // A change reaches Qt's network information as a signal, shortly.
    if (waitsFor.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(whyWaitNow(conditions), QString(), 5000);
    else
        QTRY_VERIFY2_WITH_TIMEOUT(whyWaitNow(conditions).contains(waitsFor), qPrintable(whyWaitNow(conditions)), 5000);
}

// A download that waited is taken up again once the reason has gone, without waiting for a check.
void DownloadConditionsTest::tellsWhenTheReasonHasGone()
{
    // Two reasons hold at once, the metered network and 5% on battery; the balanced profile is not
    // one.
    bringAbout(Yes, OldName, QStringLiteral("balanced"), true, true, true, 5., 1u);
    if (QTest::currentTestFailed())
        return;
    DownloadConditions conditions;
    // The spy is in place before the first question, so no early signal can be missed.
    QSignalSpy cleared(&conditions, &DownloadConditions::cleared);
    QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(conditions.whyDownloadsWait()).isEmpty(), 5000);
    // One reason gone, one left.
    QVERIFY(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, QStringLiteral("Metered"),
        QVariant::fromValue(uint(No))));
    // Waits the full time, since a signal that must not come cannot be polled for. The wait runs
    // the event loop, so a wrong one would be delivered and counted.
    QTest::qWait(1500);
    QCOMPARE(cleared.count(), 0);
    // The charger plugged in.
    QVERIFY(m_bus->setProperty(kUPower, kUPowerPath, kUPower, QStringLiteral("OnBattery"), false));
    QTRY_COMPARE_WITH_TIMEOUT(cleared.count(), 1, 5000);
    // Told once: the watch has ended.
    QVERIFY(m_bus->setProperty(kUPower, kUPowerPath, kUPower, QStringLiteral("OnBattery"), true));
    QVERIFY(m_bus->setProperty(kUPower, kUPowerPath, kUPower, QStringLiteral("OnBattery"), false));
    QTest::qWait(1500);
    QCOMPARE(cleared.count(), 1);
}

// Any connection on the system bus may send PropertiesChanged for NetworkManager's path, one every
// 300 ms here: only the name's owner is heard, so they neither make the state be read again nor put
// the reading off once NetworkManager itself tells of a change.
void DownloadConditionsTest::othersSignalsCannotHoldTheDownloadBack()
{
    // With these arguments bringAbout only stops services and reaches no check, so there is no
    // failure to ask about. NetworkManager has to be gone because the log is given when the mock
    // starts.
    bringAbout(NoNetworkManager, NoProfiles, QString(), false, false, false, 0., 1u);
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("networkmanager.log"));
    QVERIFY(m_bus->startTemplate(QStringLiteral("networkmanager"), kNetworkManager, {}, log));
    // Runs on every way out, failed checks included, and before the log's folder is removed, as it
    // is declared later. Left running, this mock would be reused by the next bringAbout.
    const auto stopLoggedNetworkManager = qScopeGuard([this] { m_bus->stop(kNetworkManager); });
    QVERIFY(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, QStringLiteral("Metered"),
        QVariant::fromValue(uint(Yes))));
    DownloadConditions conditions;
    QSignalSpy cleared(&conditions, &DownloadConditions::cleared);
    QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(conditions.whyDownloadsWait()).isEmpty(), 5000);
    // The question above may have taken several tries, each with its own readings, so only the
    // difference from this count means anything.
    const qsizetype readsBefore = PrivateBus::loggedCalls(log, QStringLiteral("GetAll")).size();

    const QString intruderName = QStringLiteral("another user");
    // A second connection to the same bus has its own unique name, so the bus marks its signals as
    // coming from another sender than NetworkManager's owner.
    QDBusConnection intruder = QDBusConnection::connectToBus(m_bus->address(), intruderName);
    const auto disconnectIntruder = qScopeGuard([&] { QDBusConnection::disconnectFromBus(intruderName); });
    QVERIFY(intruder.isConnected());
    int sent = 0;
    // Declared after what its handler uses, so it is destroyed first and cannot fire into
    // variables or a connection already gone.
    QTimer intruderSignals;
    intruderSignals.setInterval(300);
    connect(&intruderSignals, &QTimer::timeout, this, [&] {
        QDBusMessage changed = QDBusMessage::createSignal(kNetworkManagerPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        // The arguments of PropertiesChanged: the interface, the changed values and the
        // invalidated names. The signal claims that the network is no longer metered, while the
        // mock's property still says yes.
        changed << kNetworkManager << QVariantMap { { QStringLiteral("Metered"), QVariant::fromValue(uint(No)) } }
                << QStringList();
        if (intruder.send(changed))
            ++sent;
    });
    intruderSignals.start();
    // Five signals at 300 ms take about 1.5 s, during which a false cleared would show.
    QTRY_VERIFY_WITH_TIMEOUT(sent >= 5, 10000);
    QCOMPARE(cleared.count(), 0);

    QVERIFY(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, QStringLiteral("Metered"),
        QVariant::fromValue(uint(No))));
    QTRY_COMPARE_WITH_TIMEOUT(cleared.count(), 1, 20000);
    QVERIFY(sent > 5); // still sending meanwhile
    // Read once more, for NetworkManager's own change alone.
    QCOMPARE(PrivateBus::loggedCalls(log, QStringLiteral("GetAll")).size(), readsBefore + 1);
}

// A service whose properties keep changing, NetworkManager's connectivity every 300 ms here, does
// not put the reading off for ever: a change starts the wait before a reading, the next does not
// start it again.
void DownloadConditionsTest::changesThatKeepComingCannotHoldTheDownloadBack()
{
    bringAbout(Yes, NoProfiles, QString(), false, false, false, 0., 1u);
    if (QTest::currentTestFailed())
        return;
    DownloadConditions conditions;
    QSignalSpy cleared(&conditions, &DownloadConditions::cleared);
    QTRY_VERIFY_WITH_TIMEOUT(!awaitTask(conditions.whyDownloadsWait()).isEmpty(), 5000);

    int sent = 0;
    QTimer changes;
    changes.setInterval(300);
    // The value alternates so that each call is a real change: sent 0 sets 3, sent 1 sets 4, sent
    // 2 sets 3 again.
    connect(&changes, &QTimer::timeout, this, [&] {
        // NMConnectivityState: limited, full.
        if (m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, QStringLiteral("Connectivity"),
                QVariant::fromValue(uint(sent % 2 == 0 ? 3 : 4))))
            ++sent;
    });
    changes.start();
    QTRY_VERIFY_WITH_TIMEOUT(sent >= 3, 10000);
    // Connectivity alone left Metered at yes, so the reason has stood until this change, which
    // comes in the middle of the others.
    QVERIFY(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, QStringLiteral("Metered"),
        QVariant::fromValue(uint(No))));
    QTRY_COMPARE_WITH_TIMEOUT(cleared.count(), 1, 20000);
    QVERIFY(sent > 3); // still changing meanwhile
}

// A process whose system bus is not there at all reads nothing and waits for nothing, at once.
void DownloadConditionsTest::withoutASystemBusNothingWaits()
{
    // Needs a process of its own: this one already uses the private bus.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    child.setProcessEnvironment(environment);
    // Starts this very executable, where main takes its first branch.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--why-wait") });
    QVERIFY(child.waitForFinished(30000));
    // The exit code is 0 whatever the answer, so the text compared next is what decides.
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("downloads now\n"));
}

int main(int argc, char **argv)
{
    // Checked before QTest sees the arguments, since it would reject an option it does not know.
    if (argc == 2 && qstrcmp(argv[1], "--why-wait") == 0) {
        QCoreApplication application(argc, argv);
        DownloadConditions conditions;
        const QString why = whyWaitNow(conditions);
        printf("%s\n", why.isEmpty() ? "downloads now" : qPrintable(why));
        return 0;
    }
    QCoreApplication application(argc, argv);
    DownloadConditionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadconditions.moc"
