#pragma once

#include <QProcess>

#if defined(Q_OS_WIN)
// Under Wine the servers are Linux programs, started by their full path and bounded in time by
// `timeout`, which no Windows call ends: their owners stop them by their own means.
inline void endWithTest(QProcess &)
{
}
#else
#include <csignal>
#include <sys/prctl.h>

// A process a test starts (a server, the application) gets SIGTERM when the test's process ends,
// however it ends: one that crashed leaves nothing running that holds its output open.
inline void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
#endif
