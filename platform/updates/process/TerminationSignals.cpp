#include "TerminationSignals.h"

#include <QCoreApplication>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <cstdlib>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
int signalPipe[2] = { -1, -1 };

extern "C" void noteSignal(int number)
{
    // Only what is safe in a signal handler: one byte down the pipe.
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// The default effect for the signals this facility handles: its handler goes with the program at
// an exec, and a request to end must not wait for one that may never be installed.
void restoreDefaultHandlers()
{
    for (const int number : kSignals) {
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == noteSignal)
            std::signal(number, SIG_DFL);
    }
}

} // namespace

void endProcessOnNotedTerminationSignal()
{
    if (signalPipe[0] < 0)
        return;
    // First the default effect, then the look at what was noted: a signal that comes in between
    // ends the process by itself, one that came before is raised again here.
    restoreDefaultHandlers();
    char byte = 0;
    int noted = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        noted = noted ? noted : int(byte);
    if (noted) {
        std::raise(noted);
        // Ended by its default effect, unless the signal is blocked in this thread.
        std::_Exit(128 + noted);
    }
}

void quitApplicationOnTerminationSignals()
{
    if (signalPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) { }
        notifier->setEnabled(false);
        restoreDefaultHandlers();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal the application (or whoever started it: nohup, a shell's background job) has
    // already given a handler or set to be ignored keeps that.
    for (const int number : kSignals) {
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && !(current.sa_flags & SA_SIGINFO))
            ::sigaction(number, &action, nullptr);
    }
}

#else

void quitApplicationOnTerminationSignals()
{
}

void endProcessOnNotedTerminationSignal()
{
}

#endif
