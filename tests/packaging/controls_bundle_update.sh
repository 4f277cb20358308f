#!/usr/bin/env bash
# An adopter's Qt Quick Controls application (APP_SOURCE: QtQuick.Controls and QtQuick.Layouts,
# built against the installed package, its bundle naming no QML module) in the Debian 12 desktop
# base without Qt (debian_desktop_base.sh): version 1.0, installed there, shows its page and
# stages 2.0 from a signed feed served on loopback, installs it as the session ends it, and 2.0
# then shows its page. 2.0 is published as `cpack -G TXZ` makes it: controls-app-2.0-linux.tar.xz.
#   controls_bundle_update.sh BUILD_DIR APP_SOURCE
set -euo pipefail
build=$(cd "$1" && pwd)
app_source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$build/debian-desktop-base-bookworm
"$(dirname "$0")/debian_desktop_base.sh" bookworm "$root"
work=$build/controls-bundle
rm -rf "$work"
mkdir -p "$work/www/dist"

# The library, its development files and the publisher's tool, as adopters install them.
prefix=$work/prefix
for component in library development tool; do
  cmake --install "$build" --prefix "$prefix" --component $component >/dev/null
done
release_tool=$prefix/bin/solvane-release
key=$("$release_tool" keygen --private-key "$work/release-key")
build_version() { # VERSION
  local binary=$work/app-$1
  { cmake -S "$app_source" -B "$binary" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
      -DAPP_VERSION="$1" -DAPP_PUBLIC_KEY="$key" && cmake --build "$binary"; } >"$binary.log" 2>&1 ||
    { cat "$binary.log"; fail "building version $1"; }
}
build_version 1.0
build_version 2.0

# 2.0, published: the archive cpack makes, in a feed signed with the key both versions trust.
(cd "$work/app-2.0" && cpack -G TXZ >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack made no archive"; }
archive=controls-app-2.0-linux.tar.xz
[ -f "$work/app-2.0/$archive" ] ||
  fail "cpack made $(cd "$work/app-2.0" && ls -- *.tar.* 2>/dev/null || echo nothing), not $archive"
cp "$work/app-2.0/$archive" "$work/www/dist/"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
feed=http://127.0.0.1:$port/dist/appcast.xml
"$release_tool" appcast --private-key "$work/release-key" --appcast "$work/www/dist/appcast.xml" \
  --release-version 2.0 --url "http://127.0.0.1:$port/dist/$archive" "$work/www/dist/$archive" >/dev/null
# Bounded: the server is gone after five minutes whatever happens here.
timeout 300 python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -sf -o /dev/null "$feed" && break; sleep 0.1; done

# 1.0 in the Debian, with automatic updates on, as a person who said so once.
installed=$root/opt/controls-app
rm -rf "$installed" "$root"/opt/.controls-app.update-*
cmake --install "$work/app-1.0" --prefix "$installed" >"$work/install.log"
config="$root/tmp/.config/Solvane Tests"
mkdir -p "$config" "$root/tmp/.X11-unix"
printf '[updates]\nautomatic=true\n' >"$config/Controls App.conf"

# The program inside the Debian, in a mount namespace of its own (so /proc, which the loader
# needs for $ORIGIN, and the X socket are mounted there and go with it), with nothing of this
# machine's environment but the display.
cat >"$work/launch.sh" <<LAUNCH
#!/bin/sh
exec unshare --mount --fork sh -c 'mount -t proc proc "$root/proc" &&
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
  exec chroot "$root" env -i DISPLAY="\$DISPLAY" QT_QPA_PLATFORM=xcb HOME=/tmp /opt/controls-app/controls-app $feed'
LAUNCH
# In a display of its own: each version runs until its log has the line it waits for (at most
# two minutes), then the session ends it with SIGTERM.
cat >"$work/session.sh" <<SESSION
#!/bin/bash
run() { # LOG LINE
  sh "$work/launch.sh" >"\$1" 2>&1 & local launcher=\$!
  for _ in \$(seq 1200); do
    grep -q "\$2" "\$1" && break
    kill -0 \$launcher 2>/dev/null || break
    sleep 0.1
  done
  local program
  program=\$(pgrep -f -n "^/opt/controls-app/controls-app ") || { echo "the application ended early" >&2; return 1; }
  grep -q "\$2" "\$1" || { echo "no \"\$2\" within two minutes" >&2; kill -TERM \$program; wait \$launcher; return 1; }
  kill -TERM \$program
  wait \$launcher
}
run "$work/run-1.0.log" "update event: update-downloaded" || { cat "$work/run-1.0.log"; exit 1; }
run "$work/run-2.0.log" "shown 2.0" || { cat "$work/run-2.0.log"; exit 1; }
SESSION
xvfb-run -a -s "-screen 0 1280x900x24 -ac" bash "$work/session.sh" || fail "see the application's output above"
echo "== 1.0"; cat "$work/run-1.0.log"
echo "== 2.0"; cat "$work/run-2.0.log"
grep -q "^shown 1.0$" "$work/run-1.0.log" || fail "1.0 did not show its page"
grep -q '"version": "2.0"' "$installed/solvane-manifest.json" || fail "the Debian's application was not updated to 2.0"
echo "PASS: the Qt Quick Controls application ran without Qt, updated itself from 1.0 to $archive, and 2.0 ran"
