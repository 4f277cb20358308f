#include "Shell.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QUrl>
#include <stdexcept>

void startShell(QQmlApplicationEngine &engine)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    engine.setUiLanguage(english.name());
    // The desktop entry this window belongs to (for docks and task bars), and its icon where the
    // desktop takes it from the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("solvane-demo"));
    // Read as the PNGs they are: a file handed to QIcon is first probed by every image plugin
    // installed (each loaded, with its libraries), which costs the start-up time and memory.
    QIcon icon;
    for (const QString &size : { QStringLiteral("48"), QStringLiteral("128") })
        icon.addPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/Solvane/App/icon/%1.png").arg(size), "PNG")));
    QGuiApplication::setWindowIcon(icon);
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Solvane/App/MyApp.qml")));
    if (engine.rootObjects().isEmpty())
        throw std::runtime_error("the application window could not be created; see the messages above");
}
