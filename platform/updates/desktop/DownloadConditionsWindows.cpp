#include "DownloadConditions.h"

// Windows' own signs (a metered connection, the battery saver) are not read yet: every part of the
// state is unknown there, and what is unknown holds no automatic download up.
DownloadConditions::DownloadConditions(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<DesktopState> DownloadConditions::readState()
{
    co_return DesktopState();
}

QCoro::Task<QString> DownloadConditions::whyDownloadsWait()
{
    co_return whyAutomaticDownloadsWait(DesktopState());
}

void DownloadConditions::somethingChanged()
{
}
