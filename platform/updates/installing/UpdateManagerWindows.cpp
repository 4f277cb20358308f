#include "UpdateManager.h"

// Windows has no Flatpak, Snap or dpkg: the facility keeps the installation up to date itself, so
// no other manager is ever named, and there is nothing to say of one.
UpdateManager updateManagerOf(const QString &, const QProcessEnvironment &, const QString &)
{
    return UpdateManager::None;
}

QString whereUpdatesComeFrom(UpdateManager, const QString &)
{
    return {};
}
