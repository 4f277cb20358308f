#!/usr/bin/env bash
# Runs the application bundle on a Wayland desktop without Qt, and on an X11 desktop that has a
# compositor's socket but not the Wayland client libraries, of the release CODENAME (bookworm,
# trixie). A headless weston (pixman renderer, its screenshooter on) and an Xvfb run outside; the
# program inside is started as a desktop starts it, with no QT_QPA_PLATFORM, so Qt chooses:
#  1. a Wayland desktop (the desktop base plus libwayland-client0, -cursor0, -egl1 and xkb-data;
#     a copy kept beside the base) with WAYLAND_DISPLAY and DISPLAY: a Wayland client, its update dialog a
#     child of the page (tst_wayland_window: its requests, its libraries, a screenshot), for a
#     loopback feed in its own network namespace that offers NEXT_VERSION;
#  2. the same desktop with DISPLAY alone: X11, with no Wayland plugin loaded;
#  3. the desktop base, whose Wayland libraries are only those Mesa's EGL needs, with both: Qt's
#     Wayland plugin cannot load there, and the window opens on X11 (tst_window).
#   bundle_on_wayland.sh BUILD_DIR TST_WINDOW TST_WAYLAND_WINDOW CODENAME UPDATE_SERVER NEXT_VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
window_test=$2 wayland_test=$3 codename=$4 server=$5 next_version=$6
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "bundle on Wayland ($codename): $*" >&2
  exit 1
}
[[ $server =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] || fail "the build's update server $server is not http on loopback"
port=${BASH_REMATCH[1]}
base=$build/debian-desktop-base-$codename
root=$build/debian-wayland-desktop-$codename
# What a Wayland desktop has beyond the X11 one: the client libraries, and the keyboard layouts
# (xkb-data), which an X11 client reads from the X server and a Wayland one from its own
# libxkbcommon's data.
"$here/debian_desktop_base.sh" "$codename" "$root" --from "$base" libwayland-client0 libwayland-cursor0 libwayland-egl1 \
  xkb-data
triplet_lib=usr/lib/x86_64-linux-gnu
[ ! -e "$base/$triplet_lib/libwayland-cursor.so.0" ] ||
  fail "the desktop base $base has libwayland-cursor, so it cannot show the fallback to X11"
work=$build/wayland-$codename
rm -rf "$work"
mkdir -p "$work/feed/dist"
mkdir -m 0700 "$work/runtime"
for folder in "$root" "$base"; do
  # A first start each time: no remembered choice or last check.
  rm -rf "$folder/opt/solvane-demo" "$folder/tmp/.config" "$folder/tmp/.cache" "$folder/tmp/.local"
  cmake --install "$build" --prefix "$folder/opt/solvane-demo" >/dev/null
  mkdir -p "$folder/tmp/.X11-unix" "$folder/tmp/runtime"
done

# A feed offering the next version (unsigned: a build without a key announces updates only).
cat >"$work/feed/dist/appcast.xml" <<FEED
<?xml version="1.0"?>
<rss version="2.0" xmlns:upd="urn:solvane:update"><channel>
<item><title>Version $next_version</title><upd:version>$next_version</upd:version>
<enclosure url="$server/dist/solvane-demo-$next_version-linux.tar.xz" length="1"/></item></channel></rss>
FEED

# The compositor: weston 10 (Debian 12) takes --use-pixman, later ones --renderer=pixman. Bounded:
# it is gone after ten minutes whatever happens here.
socket=wayland-solvane-$codename
renderer=--use-pixman
weston_help=$(weston --help 2>&1 || true)
[[ $weston_help == *--renderer* ]] && renderer=--renderer=pixman
XDG_RUNTIME_DIR=$work/runtime timeout 600 weston --backend=headless-backend.so "$renderer" --debug \
  --socket="$socket" --width=1280 --height=900 --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
trap 'kill $compositor 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S "$work/runtime/$socket" ] && break; sleep 0.1; done
[ -S "$work/runtime/$socket" ] || { cat "$work/weston.log"; fail "weston made no socket within ten seconds"; }

# A launcher for ROOT with the environment given: the program in a mount and network namespace of
# its own (/proc, the X socket and the compositor's folder mounted there; a loopback of its own,
# where the feed is served), killed with its launcher; its process id and error output kept.
#   write_launcher FILE ROOT VARIABLE=VALUE...
write_launcher() {
  local file=$1 chroot_root=$2
  shift 2
  cat >"$file" <<LAUNCH
#!/bin/sh
exec unshare --mount --net --fork --kill-child sh -c 'ip link set lo up &&
  (timeout 120 python3 -m http.server $port --bind 127.0.0.1 --directory "$work/feed" >/dev/null 2>&1 &) &&
  for _ in \$(seq 50); do curl -fs -o /dev/null $server/dist/appcast.xml && break; sleep 0.1; done &&
  mount -t proc proc "$chroot_root/proc" &&
  mount --bind /tmp/.X11-unix "$chroot_root/tmp/.X11-unix" &&
  mount --bind "$work/runtime" "$chroot_root/tmp/runtime" &&
  echo \$\$ >"$file.pid" &&
  exec chroot "$chroot_root" env -i PATH=/usr/bin:/bin HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime $* \
    /opt/solvane-demo/solvane-demo 2>"$file.log"'
LAUNCH
  chmod +x "$file"
}

echo "== 1. a Wayland desktop with XWayland's DISPLAY too: a Wayland client"
write_launcher "$work/wayland-launcher.sh" "$root" 'DISPLAY="$DISPLAY"' WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland \
  WAYLAND_DEBUG=client
SOLVANE_APP_LAUNCHER=$work/wayland-launcher.sh SOLVANE_APP_LOG=$work/wayland-launcher.sh.log \
  SOLVANE_APP_PID_FILE=$work/wayland-launcher.sh.pid SOLVANE_SCREENSHOT=$work/wayland-$codename.png \
  XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=offscreen \
  xvfb-run -a -s "-screen 0 1280x900x24 -ac" "$wayland_test"

echo "== 2. the same desktop on X11 alone: no Wayland plugin loaded"
write_launcher "$work/x11-launcher.sh" "$root" 'DISPLAY="$DISPLAY"'
cat >"$work/x11-session.sh" <<SESSION
#!/bin/bash
set -u
"$work/x11-launcher.sh" & launcher=\$!
trap 'kill \$launcher 2>/dev/null' EXIT
for _ in \$(seq 300); do
  [ -n "\$(xdotool search --onlyvisible --name '^Solvane Demo\$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "\$(xdotool search --onlyvisible --name '^Solvane Demo\$' 2>/dev/null)" ] ||
  { echo "no X window titled Solvane Demo within 30 s" >&2; exit 1; }
maps=\$(cat "/proc/\$(cat "$work/x11-launcher.sh.pid")/maps")
grep -q "/opt/solvane-demo/plugins/platforms/libqxcb.so" <<<"\$maps" || { echo "the X11 plugin is not loaded" >&2; exit 1; }
if grep -E "libqwayland|libQt6WaylandClient|wayland-shell-integration" <<<"\$maps"; then
  echo "on X11 the program has loaded Wayland plugins" >&2
  exit 1
fi
echo "an X11 window, libqxcb loaded, no Wayland plugin"
SESSION
xvfb-run -a -s "-screen 0 1280x900x24 -ac" bash "$work/x11-session.sh"

echo "== 3. the desktop base without the Wayland client libraries, a compositor announced: X11"
write_launcher "$work/fallback-launcher.sh" "$base" 'DISPLAY="$DISPLAY"' WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland \
  QT_DEBUG_PLUGINS=1
SOLVANE_APP_LAUNCHER=$work/fallback-launcher.sh QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x900x24 -ac" "$window_test"
grep -qE 'libwayland-(cursor|egl)\.so.*cannot open shared object' "$work/fallback-launcher.sh.log" ||
  fail "the program did not say why Qt's Wayland plugin could not load (see $work/fallback-launcher.sh.log)"
echo "Wayland client with a child dialog, X11 alone without Wayland plugins, and the fallback to X11: all as expected"
