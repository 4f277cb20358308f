#!/usr/bin/python3
"""The built application as a screen reader meets it, on the real AT-SPI bus.

Run inside an X server and a private D-Bus session (xvfb-run ... dbus-run-session -- ...) with Debian's
python3 (pyatspi lives there), and the application's executable as the only argument. It starts the
application with accessibility on, finds it on the desktop tree, checks what the page and the update
dialog expose, presses the button through the AT-SPI action interface and with real keys, and checks
that the count's name follows each press and that the change reaches a listener as an event.
Everything is bounded by one deadline; the application is stopped at the end whatever happens.
"""

import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

OVERALL_SECONDS = 60
deadline = time.monotonic() + OVERALL_SECONDS

PAGE_TITLE = "Solvane Demo Home Page"
COUNT_LABEL = "versao nova hoje:"
BUTTON_NAME = "Increment"
DIALOG_TITLE = "Software Update"
# The headlines that end the update check the application runs at start: no server on the build's
# feed address (the usual case here), a feed with nothing newer, or one with a newer version.
CHECK_OUTCOMES = ("Update check failed", "You're up to date!", "A new version of ")


class Failure(Exception):
    pass


def pump(seconds=0.05):
    """Lets queued D-Bus messages (events among them) reach their callbacks."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(what, probe, seconds=15):
    """Polls probe() until it returns something truthy, within both its own and the overall deadline."""
    end = min(deadline, time.monotonic() + seconds)
    last_error = None
    while True:
        pump()
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the tree may be mid-change; a later poll sees it settled
            last_error = error
        if time.monotonic() >= end:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out waiting for {what}{detail}")
        time.sleep(0.1)


def fresh(accessible):
    accessible.clearCache()
    return accessible


def children(accessible):
    fresh(accessible)
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def describe(accessible):
    fresh(accessible)
    return f"{accessible.getRoleName()} {accessible.name!r}"


def showing(accessible):
    return fresh(accessible).getState().contains(pyatspi.STATE_SHOWING)


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in children(desktop):
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def find_frame(application, title):
    for frame in children(application):
        if frame.getRole() == pyatspi.ROLE_FRAME and frame.name == title and showing(frame):
            return frame
    return None


def one(items, what, within):
    if len(items) != 1:
        raise Failure(f"expected one {what}, found {len(items)} among: {', '.join(describe(a) for a in within)}")
    return items[0]


def xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=10)
    if result.returncode != 0:
        raise Failure(f"xdotool {' '.join(arguments)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def stop(process):
    """Ends a program the test started: asked first, then killed."""
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)


def check_page(frame):
    """The page's title, label, count and button, with their roles and names, in reading order."""
    nodes = [node for node in descendants(frame) if showing(node)]
    heading = one([n for n in nodes if n.getRole() == pyatspi.ROLE_HEADING and n.name == PAGE_TITLE],
                  f"heading {PAGE_TITLE!r}", nodes)
    label = one([n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.name == COUNT_LABEL],
                f"label {COUNT_LABEL!r}", nodes)
    count = one([n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.description == COUNT_LABEL],
                f"label described by {COUNT_LABEL!r} (the count)", nodes)
    button = one([n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == BUTTON_NAME],
                 f"push button {BUTTON_NAME!r}", nodes)
    if count.name != "0":
        raise Failure(f"the count reads {count.name!r} before any press, not '0'")
    order = [nodes.index(n) for n in (heading, label, count, button)]
    if order != sorted(order):
        raise Failure("reading order is not title, label, count, button: " + ", ".join(describe(n) for n in nodes))
    print("page:", "; ".join(describe(n) for n in (heading, label, count, button)))
    return count, button


def press(accessible):
    """Activates a control through its AT-SPI action interface, as a screen reader does."""
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if "Press" not in names:
        raise Failure(f"{describe(accessible)} offers no Press action, only {names}")
    if not actions.doAction(names.index("Press")):
        raise Failure(f"{describe(accessible)} refused its Press action")


def check_update_dialog(application):
    """The update dialog's headline and message, once the start-up check has an outcome."""
    frame = wait_for(f"the {DIALOG_TITLE!r} window", lambda: find_frame(application, DIALOG_TITLE), 30)

    def outcome():
        nodes = [n for n in descendants(frame) if showing(n)]
        headings = [n for n in nodes if n.getRole() == pyatspi.ROLE_HEADING]
        if len(headings) == 1 and headings[0].name.startswith(CHECK_OUTCOMES):
            return headings[0], nodes
        return None

    heading, nodes = wait_for("the update check's outcome in the dialog's heading", outcome, 30)
    messages = [n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.name.strip()]
    message = one(messages, "message under the dialog's heading", nodes)
    print("update dialog:", describe(heading), ";", describe(message))

    # The buttons of other stages are hidden, and so not there to be pressed through the bus.
    hidden = [n for n in descendants(frame) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and not showing(n)]
    if hidden:
        raise Failure("hidden buttons are on the bus: " + ", ".join(describe(n) for n in hidden))

    # Its default answer (OK after a check, "Remind Me Later" when offering an update) closes it.
    buttons = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name in ("OK", "Remind Me Later")]
    press(one(buttons, "button that closes the dialog", nodes))
    wait_for(f"the {DIALOG_TITLE!r} window to close", lambda: find_frame(application, DIALOG_TITLE) is None, 10)


def main(executable):
    name_changes = []

    def on_name_change(event):
        name_changes.append(event.source)

    # Listening before the application starts, so its bridge knows from the outset that
    # name changes are wanted.
    pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")

    with tempfile.TemporaryDirectory(prefix="solvane-a11y-") as scratch:
        for folder in ("config", "runtime", "home"):
            os.mkdir(os.path.join(scratch, folder), 0o700)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                           XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                           XDG_RUNTIME_DIR=os.path.join(scratch, "runtime"), HOME=os.path.join(scratch, "home"))
        application_process = subprocess.Popen([executable], env=environment)
        try:
            application = wait_for("the application on the desktop tree",
                                   lambda: find_application(application_process.pid), 30)
            page = wait_for("the main window 'Solvane Demo'", lambda: find_frame(application, "Solvane Demo"))
            count, button = wait_for("the page's title, label, count and button", lambda: check_page(page))
            check_update_dialog(application)

            def count_changes():
                return sum(1 for source in name_changes if source == count)

            def count_reads(expected, changes_before):
                wait_for(f"the count's name to read {expected!r}", lambda: fresh(count).name == expected, 10)
                wait_for(f"a name-changed event from the count as it became {expected!r}",
                         lambda: count_changes() > changes_before, 10)

            # A press through the action interface, as a screen reader's "activate" does it.
            changes = count_changes()
            press(button)
            count_reads("1", changes)

            # Real keys on the X server: Tab to the button, then each key that presses it.
            window = xdotool("search", "--onlyvisible", "--name", "^Solvane Demo$").splitlines()[0]
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "Tab")
            wait_for("keyboard focus on the button after Tab",
                     lambda: fresh(button).getState().contains(pyatspi.STATE_FOCUSED), 10)
            for expected, key in (("2", "Return"), ("3", "KP_Enter"), ("4", "space")):
                changes = count_changes()
                xdotool("key", key)
                count_reads(expected, changes)
            print("count after Press action, Return, keypad Enter and Space:", fresh(count).name)
        finally:
            stop(application_process)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-solvane-demo")
    try:
        main(sys.argv[1])
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("PASS: the page and the update dialog are on the accessibility bus, and the count follows presses")
