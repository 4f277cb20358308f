#include "Installer.h"
#include "UpdateError.h"

#include <QCoreApplication>

// Installing a release on Windows is not built yet: a running program's folder cannot be swapped
// as on Linux, and its own layout (one folder per version) comes with the Windows installer. Until
// then every install is refused before anything is downloaded, with a reason that sends the
// person to the release's download page, so nothing is ever half-installed; checks, offers and
// the dialogs work as everywhere.
struct Installer::Prepared
{
};

namespace {

QString notYetOnWindows()
{
    return QCoreApplication::translate("UpdateInstall",
        "Installing updates is not yet available on Windows: download the new version from its page "
        "and install it from there");
}

} // namespace

Installer::Installer(QNetworkAccessManager &network, QString installFolder, QByteArray publicKeyBase64, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_installFolder(std::move(installFolder))
{
    if (!publicKeyBase64.isEmpty())
        m_releaseKeys = { std::move(publicKeyBase64) };
}

Installer::~Installer() = default;

QString Installer::whyInstallIsRefused() const
{
    return notYetOnWindows();
}

QCoro::Task<QString> Installer::install(AppcastItem, CancelToken, std::function<QString()>)
{
    throw UpdateError(notYetOnWindows());
    co_return QString();
}

QCoro::Task<> Installer::stage(AppcastItem, CancelToken)
{
    throw UpdateError(notYetOnWindows());
    co_return;
}

QString Installer::stagedVersion() const
{
    return {};
}

void Installer::keepStagedForLaterRun(const KeptFeed &)
{
}

std::optional<Installer::KeptInstall> Installer::installKept(
    const QDateTime &, const std::function<QDateTime(const QUrl &)> &, const QStringList &)
{
    return std::nullopt;
}

void Installer::discardStaged()
{
}

QString Installer::installStaged()
{
    return {};
}

void Installer::removeLeftovers() const
{
}
