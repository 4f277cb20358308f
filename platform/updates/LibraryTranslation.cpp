#include "LibraryTranslation.h"

#include "UpdateLogging.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Solvane {

namespace {

// A text of the library that every shipped language translates: where it already comes out
// translated, the application brought its own translation of the library.
constexpr const char *kProbeContext = "UpdateCheck";
constexpr const char *kProbeText = "The update feed address is refused: %1";

} // namespace

void installLibraryTranslation()
{
    // Only from the application's thread, which is the only one that makes facilities: no race.
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    if (QCoreApplication::translate(kProbeContext, kProbeText) != QLatin1String(kProbeText)) {
        qCDebug(lcUpdates, "The application translates the update library itself; its own translation is not loaded");
        return;
    }
    // Owned by the application object: it stays installed for the process's life.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // The languages QLocale reads from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in their order.
    if (!translator->load(QLocale(), QStringLiteral("solvane_updates"), QStringLiteral("_"),
            QStringLiteral(":/solvane/updates/translations"))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace Solvane
