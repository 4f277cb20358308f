#include "CommandLine.h"

#include <QCoreApplication>

// solvane-release: what a publisher needs to ship signed updates of an application. The commands
// are in Commands.cpp; solvane-release --help lists them.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("solvane-release"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SOLVANE_RELEASE_TOOL_VERSION));
    return int(runReleaseTool(QCoreApplication::arguments()));
}
