// Starts the Qt Quick Controls page and the update facility, checking the feed given as the
// first argument in the background. Prints the facility's events, and "shown <version>" once the
// page is made, or fails when it cannot be.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTextStream>
#include <SolvaneUpdates/UpdateFacility.h>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Controls App"));
    QGuiApplication::setOrganizationName(QStringLiteral("Solvane Tests"));
    QGuiApplication::setApplicationVersion(QStringLiteral(APP_VERSION));

    Solvane::UpdateFacility::Options options;
    options.publicKey = APP_PUBLIC_KEY;
    Solvane::UpdateFacility updates(options);
    QObject::connect(&updates, &Solvane::UpdateFacility::updateEvent,
        [](const QString &event) { QTextStream(stdout) << "update event: " << event << Qt::endl; });
    if (app.arguments().size() > 1) {
        updates.setFeedAddress(QUrl(app.arguments().at(1)));
        (void)updates.checkNow(Solvane::UpdateFacility::CheckMode::Background);
    }

    QQmlApplicationEngine engine;
    engine.setInitialProperties({ { QStringLiteral("version"), QGuiApplication::applicationVersion() } });
    engine.load(QUrl(QStringLiteral("qrc:/ControlsApp/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QTextStream(stdout) << "shown " << QGuiApplication::applicationVersion() << Qt::endl;
    return app.exec();
}
