#pragma once

// Ends the application as a quit does when it is asked to end with SIGTERM (the session's end, a
// service manager, kill), SIGINT (Ctrl+C) or SIGHUP (its terminal gone): the handler only notes
// the signal, and the quit runs from the event loop, so everything a quit does (the windows close,
// a staged update is swapped in) happens. While that quit runs, a second signal has its default
// effect, so an application that does not end can still be ended. Process-wide and once per
// process; a signal that already has a handler or is ignored is left as it is. A no-op on systems
// without these signals.
void quitApplicationOnTerminationSignals();

// Before this process becomes another program (or ends without its event loop): a termination
// signal that the handler above noted and the event loop has not yet handled ends the process now,
// by that signal, and from here on those signals have their default effect. Returns when none was
// noted.
void endProcessOnNotedTerminationSignal();
