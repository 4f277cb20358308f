#include <archive.h>
#include <QNetworkAccessManager>
#include <QtConcurrent>
#include <sodium.h>
#include <zstd.h>

// Referenced, so that the linker keeps every library the application links for its updater.
extern void *const keptLibraries[];
void *const keptLibraries[] = { reinterpret_cast<void *>(&sodium_init), reinterpret_cast<void *>(&archive_read_new),
    reinterpret_cast<void *>(&ZSTD_versionNumber) };
QNetworkAccessManager *keptNetwork()
{
    static QNetworkAccessManager manager;
    return &manager;
}
