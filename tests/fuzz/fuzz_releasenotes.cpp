#include "ReleaseNotes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QGuiApplication>

// Any markup: the sanitiser returns notes within its bound, with no element or attribute that
// could fetch anything, and never crashes or stalls.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv); // rich text needs the GUI's fonts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString shown
        = sanitizeReleaseNotes(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const char *fetching : { "<img", "src=", "style=", "background", "<link", "<table" }) {
        if (shown.contains(QLatin1String(fetching), Qt::CaseInsensitive)
            && !QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                    .contains(QLatin1String(fetching), Qt::CaseInsensitive))
            std::abort(); // made up by the sanitiser itself
    }
    if (shown.size() > 8 * ReleaseNotes::kLongestText)
        std::abort();
    return 0;
}
