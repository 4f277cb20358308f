// The library's prompt model shown in the application's own widgets: the built-in dialogs are off.
#include "UpdatePanel.h"

#include <QApplication>
#include <QTextStream>
#include <SolvaneUpdates/UpdateFacility.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Custom UI Example"));
    QApplication::setOrganizationName(QStringLiteral("Solvane Examples"));
    QApplication::setApplicationVersion(QStringLiteral(EXAMPLE_VERSION));

    Solvane::UpdateFacility::Options options;
    options.publicKey = EXAMPLE_PUBLIC_KEY;
    options.showDialogs = false;
    Solvane::UpdateFacility updates(options);
    UpdatePanel panel(updates.prompt());
    QObject::connect(&updates, &Solvane::UpdateFacility::updateEvent,
        [](const QString &event) { QTextStream(stdout) << "update event: " << event << Qt::endl; });
    const QStringList arguments = app.arguments();
    // In the foreground: the panel shows the check and its outcome.
    if (!updates.setFeedAddress(QUrl(arguments.size() > 1 ? arguments.at(1) : QStringLiteral(EXAMPLE_FEED)))
        || !updates.checkNow(Solvane::UpdateFacility::CheckMode::Foreground) || !updates.setCheckInterval(3600)) {
        QTextStream(stderr) << "Updates are off: " << updates.errorString() << Qt::endl;
        return 1;
    }
    // The panel is the window: closed, the application ends (an update on quit goes in then).
    QObject::connect(updates.prompt(), &Solvane::UpdatePrompt::changed, &app, [&] {
        if (updates.prompt()->stage() == Solvane::UpdatePrompt::Hidden)
            QApplication::quit();
    });
    return app.exec();
}
