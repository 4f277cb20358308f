#include "BuildSettings.h"
#include "Startup.h"

#include <cstdio>
#include <exception>
#include <QColor>
#include <QCoroTask>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <SolvaneUpdates/UpdateFacility.h>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

Q_IMPORT_QML_PLUGIN(Solvane_AppPlugin)

namespace {

// What leaves start-up uncaught ends the process with the reason: there is no window yet that
// could show it.
QCoro::Task<> run(QQmlApplicationEngine &engine, Solvane::UpdateFacility &updates)
{
    try {
        co_await startUp(engine, updates);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Solvane Demo could not start: %s\n", error.what());
        // Queued, so that it also ends a start-up that fails before the event loop runs.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

} // namespace

int main(int argc, char *argv[])
{
#if defined(Q_OS_WIN)
    // DLLs only from the program's own folder and System32, before anything is loaded by name: a
    // DLL planted in the working folder or on PATH is never taken for one of ours. Qt loads its
    // plugins and QML modules by full path, which this leaves working.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
#endif
    // Both windows (the page and the update dialog) are drawn on the UI thread. A render thread of
    // their own buys a page that redraws on a click nothing (the UI thread never blocks: the
    // update work runs off it), and costs each window a thread, its own heap and time before its
    // first frame (measured with benchmarks/startup.py). QSG_RENDER_LOOP set outside still wins.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Solvane Demo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Solvane"));
    QGuiApplication::setApplicationVersion(BuildSettings::version());
    Solvane::UpdateFacility::Options options;
    options.publicKey = BuildSettings::updatePublicKey();
    options.setKeyList(BuildSettings::updateKeyList());
    options.channels = BuildSettings::updateChannels();
    // The update dialogs in the page's Material 3 colours (MyApp.qml's seed).
    options.seedColor = QColor(0xFF673AB7);
    Solvane::UpdateFacility updates(options);
    QQmlApplicationEngine engine;
    auto startup = run(engine, updates);
    return app.exec();
}
