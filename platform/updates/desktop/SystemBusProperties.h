#pragma once

#include <optional>
#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

// How long a desktop service may take to answer before it counts as absent.
constexpr int kDesktopServiceTimeoutMs = 2000;

// The properties of `interface` on `service`'s object at `path`, asked without blocking; nothing
// when the bus, the service or the object is not there or does not answer in time.
QCoro::Task<std::optional<QVariantMap>> readProperties(
    QDBusConnection bus, QString service, QString path, QString interface);
