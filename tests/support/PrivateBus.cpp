/*
 * Runs a D-Bus daemon of its own for a test and puts python-dbusmock processes on it to play
 * services. The constructor starts the daemon and connects to the address it prints; that address
 * then goes to each mock, and through useBus into the test's own environment. Both ways of
 * starting a mock end in startMock, which keeps the process in a map by service name and reports
 * success once the bus shows an owner for that name. Waits are bounded and block the calling
 * thread.
 */
#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace {
const QString kConnectionName = QStringLiteral("solvane-test-private-bus");
constexpr int kStartMs = 10000;
} // namespace

// The address is stored last, once the connection stands, so a daemon that fails to start or
// prints nothing leaves it empty.
PrivateBus::PrivateBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address") });
    if (!m_daemon.waitForStarted(kStartMs))
        return;
    // One deadline covers all the reads: a wait may end with half a line, and the next gets only
    // the time left of the 10 seconds.
    QDeadlineTimer deadline(kStartMs);
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(int(deadline.remainingTime()));
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (address.isEmpty())
        return;
    m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kConnectionName));
    if (m_connection->isConnected())
        m_address = address;
}

PrivateBus::~PrivateBus()
{
    for (auto &[service, mock] : m_mocks) {
        mock->kill();
        mock->waitForFinished(5000);
    }
    m_mocks.clear();
    // Qt keeps named connections in a registry of its own, so dropping this handle does not close
    // the connection; disconnecting by name does.
    m_connection.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

// Call it before the process first uses Qt's system or session bus, since Qt opens each once and
// keeps it.
void PrivateBus::useBus() const
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

// The service must be the name the template takes on the bus: it is not passed on, only waited
// for, and a wrong one ends in a timeout and a killed mock.
bool PrivateBus::startTemplate(
    const QString &templateName, const QString &service, const QJsonObject &parameters, const QString &logFile)
{
    QStringList arguments { QStringLiteral("--template"), templateName };
    if (!parameters.isEmpty())
        arguments << QStringLiteral("--parameters")
                  << QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact));
    if (!logFile.isEmpty())
        arguments << QStringLiteral("--logfile") << logFile;
    return startMock(service, arguments);
}

bool PrivateBus::startObject(const QString &service, const QString &path, const QString &interface)
{
    return startMock(service, { QStringLiteral("--system"), service, path, interface });
}

bool PrivateBus::startMock(const QString &service, const QStringList &arguments)
{
    if (!isRunning() || isServed(service))
        return false;
    auto mock = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    mock->setProcessEnvironment(environment);
    mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock->setStandardOutputFile(QProcess::nullDevice());
    // Debian's Python, which has Debian's dbusmock (not one that a PATH of a developer's may put first).
    mock->start(QStringLiteral("/usr/bin/python3"),
        QStringList { QStringLiteral("-m"), QStringLiteral("dbusmock") } + arguments);
    if (!mock->waitForStarted(kStartMs))
        return false;
    // Stored before the wait, because waitForOwner looks the process up here to notice an early
    // exit, and stop needs it to clean up.
    m_mocks[service] = std::move(mock);
    if (waitForOwner(service, true))
        return true;
    qWarning("dbusmock did not come up as %s", qPrintable(service));
    stop(service);
    return false;
}

void PrivateBus::stop(const QString &service)
{
    const auto found = m_mocks.find(service);
    if (found == m_mocks.end())
        return;
    found->second->kill();
    found->second->waitForFinished(5000);
    m_mocks.erase(found);
    // A killed process may hold its name a moment longer; waiting lets the same service be started
    // again.
    waitForOwner(service, false);
}

bool PrivateBus::waitForOwner(const QString &service, bool owned)
{
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (m_connection->interface()->isServiceRegistered(service).value() == owned)
            return true;
        const auto mock = m_mocks.find(service);
        if (owned && (mock == m_mocks.end() || mock->second->state() == QProcess::NotRunning))
            return false; // it ended
        QThread::msleep(50);
    }
    return false;
}

bool PrivateBus::setProperty(
    const QString &service, const QString &path, const QString &interface, const QString &name, const QVariant &value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << interface << name << QVariant::fromValue(QDBusVariant(value));
    QDBusMessage answer = m_connection->call(set, QDBus::Block, 5000);
    // Only the end of the error name is compared, so its prefix does not matter. A property the
    // mock lacks is added with the value instead.
    if (answer.type() == QDBusMessage::ErrorMessage && answer.errorName().endsWith(QLatin1String("UnknownProperty"))) {
        QDBusMessage add = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"));
        add << interface << name << QVariant::fromValue(QDBusVariant(value));
        answer = m_connection->call(add, QDBus::Block, 5000);
    }
    if (answer.type() == QDBusMessage::ErrorMessage)
        qWarning(
            "Setting %s on %s failed: %s", qPrintable(name), qPrintable(service), qPrintable(answer.errorMessage()));
    return answer.type() != QDBusMessage::ErrorMessage;
}

QStringList PrivateBus::loggedCalls(const QString &logFile, const QString &method)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The spaces make it match whole words: "Suspend" finds " Suspend true" but not "
    // SuspendThenHibernate true".
    const QByteArray call = ' ' + method.toUtf8() + ' ';
    QStringList calls;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.contains(call))
            calls.append(QString::fromUtf8(line));
    }
    return calls;
}
