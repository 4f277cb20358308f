#include "Installer.h"
#include "UpdateException.h"

#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QTimer>

// Installs one release in a process of its own, so that tests can kill it at a chosen step or
// run it as another user:
//   install_probe ROOT URL LENGTH SIGNATURE PUBLIC_KEY VERSION [KILL_AT_STEP [stop]]
// With "stop" the process stops (SIGSTOP) at the step instead of dying, for the test to look at.
// KILL_AT_STEP "Staged" stages the release (as "Install on Quit" does) and dies before a quit
// could install it.
// With SOLVANE_PROBE_DELTA="URL LENGTH SIGNATURE" in the environment the item offers that delta
// from 1.0.0 too.
// Exits 0 when installed, 3 with the message on stderr when the install was refused.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7)
        return 2;
    QNetworkAccessManager network;
    Installer installer(network, args[1], args[5].toLatin1());
    const QString killAt = args.value(7);
    QObject::connect(&installer, &Installer::stepReached, [&](Installer::Step step) {
        if (QString::fromLatin1(QMetaEnum::fromType<Installer::Step>().valueToKey(int(step))) == killAt)
            std::raise(args.value(8) == u"stop" ? SIGSTOP : SIGKILL);
    });
    AppcastItem item;
    item.enclosureUrl = QUrl(args[2]);
    item.enclosureLength = args[3].toLongLong();
    item.edSignature = args[4];
    item.version = args[6];
    if (const QStringList delta = qEnvironmentVariable("SOLVANE_PROBE_DELTA").split(QLatin1Char(' '));
        delta.size() == 3)
        item.deltas.append({ QStringLiteral("1.0.0"), QUrl(delta[0]), delta[1].toLongLong(), delta[2] });
    int result = 0;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if (killAt == u"Staged") {
                auto staging = installer.stage(item);
                co_await std::move(staging);
                std::raise(SIGKILL);
            }
            co_await installer.install(item);
        } catch (const UpdateException &error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.message()));
            result = 3;
        }
        QCoreApplication::exit(result);
    };
    QTimer::singleShot(0, [&] { run(); });
    return app.exec();
}
