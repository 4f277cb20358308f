#pragma once

#include <map>
#include <memory>
#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

// A D-Bus daemon of the test's own, standing in for both the system and the session bus, with
// python3-dbusmock's services on it. Every wait is bounded; the daemon and the services end with it.
// The test process itself reaches it once useBus() has pointed its bus addresses at it (before the
// process's first use of either bus).
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    void useBus() const;

    // Starts dbusmock's `templateName` with its `parameters`, and waits until it owns `service`;
    // its method calls are written to `logFile` where one is named.
    bool startTemplate(const QString &templateName, const QString &service, const QJsonObject &parameters = {},
        const QString &logFile = {});
    // Starts a bare mock object owning `service`, at `path` with `interface`.
    bool startObject(const QString &service, const QString &path, const QString &interface);
    // Ends the mock owning `service`, and waits until the name is free.
    void stop(const QString &service);
    bool isServed(const QString &service) const { return m_mocks.count(service) > 0; }

    // The calls of `method` a mock wrote to its log file, one line each.
    static QStringList loggedCalls(const QString &logFile, const QString &method);

    // Sets a property as its service would, with PropertiesChanged; adds it where the mock lacks it.
    bool setProperty(const QString &service, const QString &path, const QString &interface, const QString &name,
        const QVariant &value);

private:
    bool startMock(const QString &service, const QStringList &arguments);
    bool waitForOwner(const QString &service, bool owned);

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_connection;
    std::map<QString, std::unique_ptr<QProcess>> m_mocks;
};
