#pragma once

#include <csignal>
#include <QProcess>
#include <sys/prctl.h>

// A process a test starts (a server, the application) gets SIGTERM when the test's process ends,
// however it ends: one that crashed leaves nothing running that holds its output open.
inline void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
