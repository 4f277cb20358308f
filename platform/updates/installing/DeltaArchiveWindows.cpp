#include "DeltaArchive.h"
#include "UpdateError.h"

#include <QCoreApplication>

// The delta is rebuilt through Linux's descriptor calls (openat, reflinks); on Windows it is not
// built yet, so an install there always takes the full archive, which the installer falls back to
// whenever a delta does not serve.
void rebuildFromDelta(const QString &, const QString &, const QString &, const ExtractionLimits &)
{
    throw UpdateError(
        QCoreApplication::translate("UpdateInstall", "deltas are not rebuilt on Windows yet; the full archive serves"));
}
