#include "CommandLine.h"

#include <QCoreApplication>
#include <QLocale>

// solvane-release: what a publisher needs to ship signed updates of an application. The commands
// are in Commands.cpp; solvane-release --help lists them.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The tool speaks English only, so the dates and numbers in its messages (some written by the
    // update library, which follows the system's locale) are English too.
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setApplicationName(QStringLiteral("solvane-release"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SOLVANE_RELEASE_TOOL_VERSION));
    return int(runReleaseTool(QCoreApplication::arguments()));
}
