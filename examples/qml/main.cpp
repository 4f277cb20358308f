// Loads Main.qml, where everything about updates is. The names and the version are the
// application's, which the update facility reads.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTextStream>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("QML Example"));
    QGuiApplication::setOrganizationName(QStringLiteral("Solvane Examples"));
    QGuiApplication::setApplicationVersion(QStringLiteral(EXAMPLE_VERSION));
    if (app.arguments().contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << QGuiApplication::applicationVersion() << Qt::endl;
        return 0;
    }

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/QmlExample/Main.qml")));
    return app.exec();
}
