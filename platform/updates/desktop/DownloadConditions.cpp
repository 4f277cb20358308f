#include "DownloadConditions.h"

#include "SystemBusProperties.h"
#include "UpdateLogging.h"

#include <QDBusConnection>
#include <QPointer>

namespace {
const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNetworkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDisplayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A service's object, by the service's name and the object's path.
struct ServiceObject
{
    QString service, path;
};
// power-profiles-daemon by its present name, then by the one it had before 0.20.
const ServiceObject kPowerProfilesNames[] = {
    { QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("/org/freedesktop/UPower/PowerProfiles") },
    { QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles") },
};

// NetworkManager's own word (NMMetered): yes or a guess of yes. Read here rather than through
// QNetworkInformation: Qt 6.4's NetworkManager backend reads synchronously, without a bound, when it
// is loaded, and in our tests reported a metering NetworkManager already had then as none (only later
// changes came through).
QCoro::Task<std::optional<bool>> readMetered(QDBusConnection bus)
{
    enum NMMetered : uint { Unknown = 0, Yes = 1, No = 2, GuessYes = 3, GuessNo = 4 };
    auto reading = readProperties(bus, kNetworkManager, kNetworkManagerPath, kNetworkManager);
    const auto properties = co_await std::move(reading);
    if (!properties || !properties->contains(QStringLiteral("Metered")))
        co_return std::nullopt;
    const uint metered = properties->value(QStringLiteral("Metered")).toUInt();
    if (metered == Unknown)
        co_return std::nullopt;
    co_return metered == Yes || metered == GuessYes;
}

QCoro::Task<QString> readPowerProfile(QDBusConnection bus)
{
    for (const ServiceObject &name : kPowerProfilesNames) {
        auto reading = readProperties(bus, name.service, name.path, name.service);
        if (const auto properties = co_await std::move(reading))
            co_return properties->value(QStringLiteral("ActiveProfile")).toString();
    }
    co_return QString();
}

QCoro::Task<std::optional<DesktopState::Battery>> readBattery(QDBusConnection bus)
{
    auto readingPower = readProperties(bus, kUPower, kUPowerPath, kUPower);
    const auto power = co_await std::move(readingPower);
    if (!power)
        co_return std::nullopt;
    DesktopState::Battery battery;
    battery.onBattery = power->value(QStringLiteral("OnBattery")).toBool();
    if (!battery.onBattery) // the rest does not matter then
        co_return battery;
    auto readingDisplay
        = readProperties(bus, kUPower, kDisplayDevicePath, QStringLiteral("org.freedesktop.UPower.Device"));
    if (const auto display = co_await std::move(readingDisplay)) {
        battery.present = display->value(QStringLiteral("IsPresent")).toBool();
        battery.percentage = display->value(QStringLiteral("Percentage")).toDouble();
        battery.warningLevel = display->value(QStringLiteral("WarningLevel")).toUInt();
    }
    co_return battery;
}
} // namespace

DownloadConditions::DownloadConditions(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(500);
    connect(&m_settle, &QTimer::timeout, this, [this] { reconsider(); });
}

QCoro::Task<DesktopState> DownloadConditions::readState()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    DesktopState state;
    auto metered = readMetered(bus);
    state.metered = co_await std::move(metered);
    auto profile = readPowerProfile(bus);
    state.powerProfile = co_await std::move(profile);
    auto battery = readBattery(bus);
    state.battery = co_await std::move(battery);
    co_return state;
}

QCoro::Task<QString> DownloadConditions::whyDownloadsWait()
{
    const QPointer<DownloadConditions> alive(this);
    auto reading = readState();
    const DesktopState state = co_await std::move(reading);
    if (!alive)
        co_return QString();
    QString why = whyAutomaticDownloadsWait(state);
    if (!why.isEmpty())
        watch();
    co_return why;
}

// The objects whose properties say whether a download waits, each heard from its service alone:
// anyone on the system bus may send PropertiesChanged for any path, but QtDBus passes on a signal
// for a service's name only from the name's current owner (it follows NameOwnerChanged). A change
// only makes the state be read again, from the services by name.
void DownloadConditions::connectWatch(bool connecting)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    QList<ServiceObject> objects { { kNetworkManager, kNetworkManagerPath }, { kUPower, kUPowerPath },
        { kUPower, kDisplayDevicePath } };
    for (const ServiceObject &name : kPowerProfilesNames)
        objects.append(name);
    const QString signal = QStringLiteral("PropertiesChanged");
    for (const auto &[service, path] : std::as_const(objects)) {
        if (connecting)
            bus.connect(service, path, kPropertiesInterface, signal, this, SLOT(somethingChanged()));
        else
            bus.disconnect(service, path, kPropertiesInterface, signal, this, SLOT(somethingChanged()));
    }
}

void DownloadConditions::watch()
{
    if (m_watching)
        return;
    m_watching = true;
    connectWatch(true);
}

void DownloadConditions::unwatch()
{
    if (!m_watching)
        return;
    m_watching = false;
    m_settle.stop();
    connectWatch(false);
}

// A wait already running is not started again, so changes that keep coming cannot put the reading
// off for ever.
void DownloadConditions::somethingChanged()
{
    if (m_watching && !m_settle.isActive())
        m_settle.start();
}

QCoro::Task<> DownloadConditions::reconsider()
{
    if (!m_watching)
        co_return;
    if (m_reconsidering) { // a change during the reading: read once more after it
        m_settle.start();
        co_return;
    }
    m_reconsidering = true;
    const QPointer<DownloadConditions> alive(this);
    auto reading = readState();
    const DesktopState state = co_await std::move(reading);
    if (!alive)
        co_return;
    m_reconsidering = false;
    if (!m_watching)
        co_return;
    if (!whyAutomaticDownloadsWait(state).isEmpty())
        co_return;
    qCInfo(lcUpdatesInstall, "Automatic downloads may go ahead again");
    unwatch();
    emit cleared();
}
