#include "UpdateUrlPolicy.h"

#include <QHostAddress>

namespace {

bool isLocalhostName(const QString &host)
{
    // The spelling with a final dot is the fully qualified form of the same name. QHostAddress
    // parses only numeric addresses, so names must be matched as text.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("localhost."), Qt::CaseInsensitive) == 0;
}

// The host as QUrl gives it: numeric forms (0x7f000001, 0177.0.0.1, 127.1, an IPv6 address
// written out in full) are normalised already, as the resolver reads them.
bool isLoopbackHost(const QString &host)
{
    if (isLocalhostName(host))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString whyUpdateUrlIsRefused(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral("\"%1\" is not a valid web address").arg(url.toString());
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the address must not carry a user name or password");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        if (isLoopbackHost(url.host()))
            return {};
        return QStringLiteral("plain http is only allowed to this computer; use https for %1").arg(url.host());
    }
    return QStringLiteral("the address must use https, not %1").arg(scheme);
}

bool isThisMachine(const QUrl &url)
{
    const QString host = url.host();
    if (isLoopbackHost(host))
        return true;
    // A host that is a name gives a null address, which equals neither constant.
    const QHostAddress address(host);
    return address.isEqual(QHostAddress::AnyIPv4, QHostAddress::ConvertV4MappedToIPv4)
        || address.isEqual(QHostAddress::AnyIPv6, QHostAddress::StrictConversion);
}
