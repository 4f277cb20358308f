#include "UpdateUrlPolicy.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace {

// Names that resolve to this machine: localhost and every name under it (RFC 6761, as
// systemd-resolved answers them), and the aliases distributions put in /etc/hosts.
bool isLocalhostName(QString host)
{
    host = host.toLower();
    // "localhost." with its root dot names the same host, so one trailing dot goes before
    // matching.
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    static const QStringList aliases { QStringLiteral("localhost"), QStringLiteral("localhost.localdomain"),
        QStringLiteral("ip6-localhost"), QStringLiteral("ip6-loopback") };
    // The leading dot in the suffix keeps "notlocalhost" from matching.
    return aliases.contains(host) || host.endsWith(QLatin1String(".localhost"));
}

// The host as QUrl gives it: numeric forms (0x7f000001, 0177.0.0.1, 127.1, an IPv6 address
// written out in full) are normalised already, as the resolver reads them.
bool isLoopbackHost(const QString &host)
{
    if (isLocalhostName(host))
        return true;
    // Text that is not a numeric address gives a null QHostAddress, so ordinary names end as not
    // loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString whyUpdateUrlIsRefused(const QUrl &url)
{
    // Shown without its user information: the reason is logged and shown, and a password must
    // not be, even in an address refused for another fault.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QCoreApplication::translate("UpdateFeed", "\"%1\" is not a valid web address")
            .arg(url.toString(QUrl::RemoveUserInfo));
    if (!url.userInfo().isEmpty())
        return QCoreApplication::translate("UpdateFeed", "the address must not carry a user name or password");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        if (isLoopbackHost(url.host()))
            return {};
        return QCoreApplication::translate("UpdateFeed",
            "plain http is only allowed to this computer's loopback address (127.0.0.0/8, ::1, or "
            "a localhost name that resolves there); use https for %1")
            .arg(url.host());
    }
    return QCoreApplication::translate("UpdateFeed", "the address must use https, not %1").arg(scheme);
}

QString whyResolvedAddressesAreRefused(const QString &host, const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return QCoreApplication::translate("UpdateFeed", "%1 resolves to no address").arg(host);
    for (const QHostAddress &address : addresses) {
        if (!address.isLoopback())
            return QCoreApplication::translate("UpdateFeed",
                "%1 resolves to %2, not to this computer's loopback address, so plain http to it is "
                "refused; use https")
                .arg(host, address.toString());
    }
    return {};
}

bool isThisMachine(const QUrl &url)
{
    const QString host = url.host();
    if (isLoopbackHost(host))
        return true;
    const QHostAddress address(host);
    return address.isEqual(QHostAddress::AnyIPv4, QHostAddress::ConvertV4MappedToIPv4)
        || address.isEqual(QHostAddress::AnyIPv6, QHostAddress::StrictConversion);
}
