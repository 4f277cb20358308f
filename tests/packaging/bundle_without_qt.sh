#!/usr/bin/env bash
# Runs the application bundle where no Qt exists: a Debian of the release CODENAME (bookworm,
# trixie) made with debootstrap (minbase plus the desktop base the bundle relies on), with the
# display of an Xvfb started outside, and checks its window as tst_window does (title, app bar,
# the "+" glyph).
#   bundle_without_qt.sh BUILD_DIR TST_WINDOW CODENAME
# The Debian is made once per build folder and release and kept (debian_desktop_base.sh); the
# bundle is installed into it afresh.
set -euo pipefail
build=$(cd "$1" && pwd)
window_test=$2
codename=$3
root=$build/debian-desktop-base-$codename
"$(dirname "$0")/debian_desktop_base.sh" "$codename" "$root"
if compgen -G "$root/usr/lib/x86_64-linux-gnu/libQt*" >/dev/null; then
  echo "the Debian at $root has Qt; it must not" >&2
  exit 1
fi

rm -rf "$root/opt/solvane-demo"
cmake --install "$build" --prefix "$root/opt/solvane-demo" >/dev/null
mkdir -p "$root/tmp/.X11-unix"

# The launcher tst_window starts: the bundle's program inside the Debian, in a mount namespace
# of its own (so /proc, which the loader needs for $ORIGIN, and the X socket are mounted there
# and go with it), killed with its launcher.
launcher=$build/bundle-launcher-$codename.sh
cat >"$launcher" <<LAUNCH
#!/bin/sh
exec unshare --mount --fork --kill-child sh -c 'mount -t proc proc "$root/proc" &&
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
  exec chroot "$root" env DISPLAY="\$DISPLAY" QT_QPA_PLATFORM=xcb HOME=/tmp /opt/solvane-demo/solvane-demo'
LAUNCH
chmod +x "$launcher"
export SOLVANE_APP_LAUNCHER=$launcher QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x900x24 -ac" "$window_test"
