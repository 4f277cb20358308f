#include "Shell.h"

#include <QLocale>
#include <QUrl>
#include <stdexcept>

void startShell(QQmlApplicationEngine &engine)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    engine.setUiLanguage(english.name());
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Solvane/App/MyApp.qml")));
    if (engine.rootObjects().isEmpty())
        throw std::runtime_error("the application window could not be created; see the messages above");
}
