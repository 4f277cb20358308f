/*
 * Loads the QML window of the module named at build time; exits with 1 if nothing loads.
 */
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#ifndef WINDOW_MODULE
#define WINDOW_MODULE "Bare"
#endif

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/" WINDOW_MODULE "/Window.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
