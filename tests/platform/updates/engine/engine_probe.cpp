#include "TerminationSignals.h"
#include "UpdateEngine.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

// The update engine in a process of its own, as an application has it, for tests that end the
// process from outside. At start it installs a release an earlier run kept, and becomes it (the
// test's application prints its version); else it checks FEED, stages the offered release with
// "Install on Quit", says "staged VERSION" on its standard output and runs until it is ended.
// With --display it is a GUI application on the X display of $DISPLAY (or Qt's own -platform),
// and takes further arguments, which it does not read.
// SOLVANE_PROBE_CHANNELS (comma-separated) are the channels it follows; with
// SOLVANE_PROBE_ASKED_TO_END set it is sent SIGTERM just before it installs a kept release.
// It says "started" once that is done.
//   engine_probe ROOT FEED PUBLIC_KEY SETTINGS [--display [ARGUMENT...]]
int main(int argc, char *argv[])
{
    const bool onDisplay = argc >= 6 && qstrcmp(argv[5], "--display") == 0;
    std::unique_ptr<QCoreApplication> application
        = onDisplay ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    const QStringList args = app.arguments();
    if (onDisplay ? args.size() < 6 : args.size() != 5)
        return 2;
    quitApplicationOnTerminationSignals();
    SystemClock clock;
    QSettings settings(args[4], QSettings::IniFormat);
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0") };
    options.installFolder = args[1];
    options.publicKey = args[3].toLatin1();
    options.showDialogs = false;
    options.channels = qEnvironmentVariable("SOLVANE_PROBE_CHANNELS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    UpdateEngine engine(clock, settings, options);
    if (qEnvironmentVariableIsSet("SOLVANE_PROBE_ASKED_TO_END"))
        std::raise(SIGTERM);
    engine.installKeptUpdate();
    std::printf("started\n");
    std::fflush(stdout);
    QObject::connect(engine.prompt(), &UpdatePrompt::changed, &engine, [&engine] {
        if (engine.prompt()->stage() == UpdatePrompt::UpdateAvailable)
            engine.prompt()->installOnQuit();
    });
    // Said once the staged release is ready (described for a later run too), not merely downloaded.
    QTimer staged;
    QObject::connect(&staged, &QTimer::timeout, &engine, [&engine, &staged] {
        if (engine.stagedVersion().isEmpty())
            return;
        staged.stop();
        std::printf("staged %s\n", qPrintable(engine.stagedVersion()));
        std::fflush(stdout);
    });
    staged.start(20);
    QTimer::singleShot(0, &app, [&] {
        engine.setFeedAddress(QUrl(args[2]));
        engine.checkNow(false);
    });
    return app.exec();
}
