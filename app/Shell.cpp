#include "Shell.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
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
    QIcon icon;
    icon.addFile(QStringLiteral(":/Solvane/App/icon/48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/Solvane/App/icon/128.png"), QSize(128, 128));
    QGuiApplication::setWindowIcon(icon);
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Solvane/App/MyApp.qml")));
    if (engine.rootObjects().isEmpty())
        throw std::runtime_error("the application window could not be created; see the messages above");
}
