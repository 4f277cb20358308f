#!/usr/bin/python3
"""The .deb's program offers no download of its own: started by LAUNCHER (in a Debian chroot, with a
feed on its update server that offers a newer version), its update dialog, as a screen reader meets
it on the real AT-SPI bus, tells of the new version, says that its updates come through the system's
software updates, and has no button that would download or install it.

Run inside an X server and a private D-Bus session (xvfb-run ... dbus-run-session -- ...) with Debian's
python3; the launcher passes DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, HOME and
QT_LINUX_ACCESSIBILITY_ALWAYS_ON on to the program. Bounded by the accessibility test's deadline; the
program is stopped at the end whatever happens.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import accessibility_tree as a11y  # noqa: E402
import pyatspi  # noqa: E402

APPLICATION = "Solvane Demo"
MANAGED = ("Solvane Demo was installed with the system's package manager: its updates come through the "
           "system's software updates.")
# What would download or install the new version, or send the person to fetch it by hand.
OFFERS = ("Install Update", "Install on Quit", "Open Download Page")


def find_application_named(name):
    # By name: the launcher's own process is not the program's.
    desktop = pyatspi.Registry.getDesktop(0)
    for application in a11y.children(desktop):
        if application is not None and application.name == name:
            return application
    return None


def check_dialog(application):
    frame = a11y.wait_for(f"the {a11y.DIALOG_TITLE!r} window",
                          lambda: a11y.find_frame(application, a11y.DIALOG_TITLE), 40)

    def offer():
        nodes = [n for n in a11y.descendants(frame) if a11y.showing(n)]
        headings = [n for n in nodes if n.getRole() == pyatspi.ROLE_HEADING]
        if len(headings) == 1 and headings[0].name.startswith(a11y.CHECK_OUTCOMES):
            return headings[0], nodes
        return None

    heading, nodes = a11y.wait_for("the check's outcome in the dialog's heading", offer, 40)
    labels = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.name.strip()]
    buttons = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    print("update dialog:", a11y.describe(heading), "; labels:", labels, "; buttons:", buttons)
    if not heading.name.startswith("A new version of "):
        raise a11y.Failure(f"the dialog does not tell of the new version: {heading.name!r}")
    if not any(MANAGED in label for label in labels):
        raise a11y.Failure(f"no label says {MANAGED!r}")
    offered = [name for name in buttons if name in OFFERS]
    if offered:
        raise a11y.Failure(f"the dialog offers {offered} for a program the system's packages update")
    if not buttons:
        raise a11y.Failure("the dialog has no button to close it")


def main(launcher):
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([launcher], env=environment)
    try:
        application = a11y.wait_for("the program on the desktop tree",
                                    lambda: find_application_named(APPLICATION), 40)
        check_dialog(application)
    finally:
        a11y.stop(program)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} LAUNCHER")
    try:
        main(sys.argv[1])
    except a11y.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("PASS: the .deb's program tells of the new version, sends the person to the system's updates and offers no download")
