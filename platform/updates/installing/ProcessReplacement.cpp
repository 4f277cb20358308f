/*
 * Swaps the running program for another through execv on Unix; where that fails or does not exist,
 * starts it detached and exits.
 */
#include "ProcessReplacement.h"

#include <cstdlib>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

void replaceProcessWith(const QString &executable)
{
    const QStringList arguments = QCoreApplication::arguments().mid(1);
#if defined(Q_OS_UNIX)
    QList<QByteArray> encoded { QFile::encodeName(executable) };
    for (const QString &argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    // execv finds the end of the arguments by this null. It returns only on failure, and control
    // then falls through to the detached start.
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
#endif
    if (QProcess::startDetached(executable, arguments))
        std::exit(0);
    qCritical("The update is installed but %s could not be started; please start it again", qPrintable(executable));
    std::exit(1);
}
