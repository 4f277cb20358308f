#include "TerminationSignals.h"

#include <atomic>
#include <QCoreApplication>
#include <windows.h>

// Windows' counterparts of the termination signals: a console's Ctrl+C and Ctrl+Break, its window
// closed, and the session's end or shutdown as a console program hears of them
// (SetConsoleCtrlHandler). A GUI program hears of the session's end through Qt's session messages
// instead: WM_QUERYENDSESSION is QGuiApplication::commitDataRequest, and at WM_ENDSESSION Qt emits
// aboutToQuit itself, since Windows ends the process right after it, so the quit's work runs then
// as at any quit. The handler runs on a thread of its own: it asks the event loop to quit and, for
// the events after which Windows ends the process, waits (within the time Windows gives) until
// that quit has run.
namespace {

std::atomic<DWORD> notedEvent { DWORD(-1) };
HANDLE quitDone = nullptr;
// Windows ends the process 5 seconds after a console is closed, 20 at shutdown: wait less.
constexpr DWORD kLongestWait = 4000;

void noteQuitDone()
{
    if (quitDone)
        SetEvent(quitDone);
}

BOOL WINAPI noteControlEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // A second request while the quit runs has its default effect (the process ends).
    DWORD none = DWORD(-1);
    if (!notedEvent.compare_exchange_strong(none, event))
        return FALSE;
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && quitDone)
        WaitForSingleObject(quitDone, kLongestWait);
    return TRUE;
}

} // namespace

void endProcessOnNotedTerminationSignal()
{
    if (!quitDone)
        return;
    SetConsoleCtrlHandler(noteControlEvent, FALSE);
    if (notedEvent.load() != DWORD(-1))
        ExitProcess(STATUS_CONTROL_C_EXIT);
}

void quitApplicationOnTerminationSignals()
{
    if (quitDone || !QCoreApplication::instance())
        return;
    quitDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!quitDone)
        return;
    // Once the application object goes, after aboutToQuit's work.
    qAddPostRoutine(noteQuitDone);
    SetConsoleCtrlHandler(noteControlEvent, TRUE);
}
