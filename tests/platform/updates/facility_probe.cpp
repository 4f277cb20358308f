#include "TerminationSignals.h"
#include "UpdateFacility.h"

#include <cstdio>
#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

// The update facility in a process of its own, as an application has it, for tests that end the
// process from outside: it checks FEED, stages the offered release with "Install on Quit", says
// "staged VERSION" on its standard output and runs until it is ended.
//   facility_probe ROOT FEED PUBLIC_KEY SETTINGS
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    quitApplicationOnTerminationSignals();
    SystemClock clock;
    QSettings settings(args[4], QSettings::IniFormat);
    UpdateFacility::Options options { QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0") };
    options.installRoot = args[1];
    options.publicKey = args[3].toLatin1();
    options.showDialogs = false;
    options.relaunch = false;
    UpdateFacility facility(clock, settings, options);
    QObject::connect(facility.prompt(), &UpdatePrompt::changed, &facility, [&facility] {
        if (facility.prompt()->stage() == UpdatePrompt::UpdateAvailable)
            facility.prompt()->installOnQuit();
    });
    QObject::connect(&facility, &UpdateFacility::updateEvent, &facility, [&facility](const QString &event) {
        if (event == u"update-downloaded")
            QTimer::singleShot(0, &facility, [&facility] {
                std::printf("staged %s\n", qPrintable(facility.stagedVersion()));
                std::fflush(stdout);
            });
    });
    const auto configure = [&]() -> QCoro::Task<> {
        co_await facility.setFeedAddress(QUrl(args[2]));
        co_await facility.checkNow(false);
    };
    QTimer::singleShot(0, &app, [&] { configure(); });
    return app.exec();
}
