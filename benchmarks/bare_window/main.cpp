/*
 * Opens one QML window and runs its event loop, or exits with 1 when loading leaves no root
 * object.
 */
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Solvane/BareWindow/bare_window/BareWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
