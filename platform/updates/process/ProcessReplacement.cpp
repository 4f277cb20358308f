#include "ProcessReplacement.h"

#include "TerminationSignals.h"
#include "UpdateLogging.h"

#include <cstdlib>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <vector>

#if defined(Q_OS_LINUX)
#include <spawn.h>
#include <unistd.h>
#endif

QList<QByteArray> originalArguments()
{
#if defined(Q_OS_LINUX)
    // The kernel's copy of what this process was started with: QCoreApplication takes its own
    // options (-platform, -style, …) out of argv, and QString holds only what decodes.
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (commandLine.open(QIODevice::ReadOnly)) {
        QByteArray bytes = commandLine.readAll();
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        QList<QByteArray> arguments = bytes.split('\0');
        if (!arguments.isEmpty()) {
            arguments.removeFirst();
            return arguments;
        }
    }
#endif
    QList<QByteArray> arguments;
    const QStringList decoded = QCoreApplication::arguments();
    for (qsizetype at = 1; at < decoded.size(); ++at)
        arguments.append(decoded.at(at).toLocal8Bit());
    return arguments;
}

namespace {

#if defined(Q_OS_LINUX)
// argv for `executable` and this process's original arguments; the bytes live in `storage`.
std::vector<char *> argumentVector(const QString &executable, QList<QByteArray> &storage)
{
    storage = originalArguments();
    storage.prepend(QFile::encodeName(executable));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}
#endif

} // namespace

void replaceProcessWith(const QString &executable)
{
    // A request to end that came while the new version was being installed ends this process now,
    // rather than being lost with this program's handlers at the exec.
    endProcessOnNotedTerminationSignal();
#if defined(Q_OS_LINUX)
    QList<QByteArray> storage;
    std::vector<char *> argv = argumentVector(executable, storage);
    ::execv(argv.front(), argv.data());
#endif
    if (startProgramWithOriginalArguments(executable))
        std::exit(0);
    qCCritical(lcUpdatesProcess, "The update is installed but %s could not be started; please start it again",
        qPrintable(executable));
    std::exit(1);
}

bool startProgramWithOriginalArguments(const QString &executable)
{
#if defined(Q_OS_LINUX)
    QList<QByteArray> storage;
    std::vector<char *> argv = argumentVector(executable, storage);
    const QByteArray folder = QFile::encodeName(executable.left(executable.lastIndexOf(QLatin1Char('/')) + 1));
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool started = posix_spawn_file_actions_addchdir_np(&actions, folder.constData()) == 0;
    // The new program starts a session of its own, as QProcess::startDetached does, so that it
    // outlives this one however this one ends.
    posix_spawnattr_t attributes;
    started = started && posix_spawnattr_init(&attributes) == 0;
    if (started) {
        pid_t process = 0;
        started = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0
            && posix_spawn(&process, argv.front(), &actions, &attributes, argv.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_destroy(&actions);
    return started;
#else
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return QProcess::startDetached(executable, arguments, executable.left(executable.lastIndexOf(QLatin1Char('/'))));
#endif
}
