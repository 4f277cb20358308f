#!/usr/bin/env bash
# Builds the .deb of this build and checks it as a packager and a new user would: lintian finds
# no error, the desktop entry and AppStream metadata validate, the program is stripped and
# hardened, and, installed with apt into a Debian 12 desktop base (which brings in what the
# package depends on), the launcher's command on PATH opens the window with its "+" icon.
#   deb_package_check.sh BUILD_DIR TST_WINDOW
set -euo pipefail
build=$(cd "$1" && pwd)
window_test=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/deb-check
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "deb check: $*" >&2
  exit 1
}

# This build serves a loopback feed without a key, so cpack refuses it unless marked as a test's.
sed 's/^set(CPACK_SOLVANE_DEMO_BUILD .*/set(CPACK_SOLVANE_DEMO_BUILD "ON")/' "$build/CPackConfig.cmake" >"$work/CPackConfig.cmake"
(cd "$work" && env -u DESTDIR cpack -G DEB --config "$work/CPackConfig.cmake" -B "$work" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$work"/*.deb)
echo "package: $(basename "$deb")"

# lintian: no error or warning. A third-party package may install under /opt; that tag aside.
lintian --fail-on error,warning --suppress-tags dir-or-file-in-opt "$deb" | tee "$work/lintian.txt" ||
  fail "lintian reports errors or warnings"

# What dpkg-shlibdeps cannot see is in Depends.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for needed in qt6-qpa-plugins qml6-module-qtquick qml6-module-qtquick-templates qml6-module-qtqml-workerscript \
  fonts-roboto-unhinted fonts-material-design-icons-iconfont libqt6quick6; do
  grep -qx "$needed" <<<"$depended" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "the section is not utils"

# Where desktops and users look.
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/solvane-demo ./usr/share/applications/solvane-demo.desktop \
  ./usr/share/icons/hicolor/scalable/apps/solvane-demo.svg ./usr/share/icons/hicolor/48x48/apps/solvane-demo.png \
  ./usr/share/metainfo/invalid.solvane.demo.metainfo.xml ./usr/share/doc/solvane-demo/copyright \
  ./usr/share/doc/solvane-demo/changelog.gz ./opt/solvane-demo/solvane-demo; do
  grep -q " $path\( \|$\)" <<<"$contents" || fail "the package lacks $path"
done
if grep -q "solvane-manifest.json" <<<"$contents"; then fail "the system package carries an update manifest"; fi

dpkg-deb -x "$deb" "$work/extracted"
desktop-file-validate "$work/extracted/usr/share/applications/solvane-demo.desktop" ||
  fail "the desktop entry does not validate"
appstreamcli validate --no-net "$work/extracted/usr/share/metainfo/invalid.solvane.demo.metainfo.xml" ||
  fail "the AppStream metadata does not validate"

# (Read whole before grep: grep -q would end the pipe early, which pipefail counts as a failure.)
program=$work/extracted/opt/solvane-demo/solvane-demo
sections=$(readelf -W -S "$program")
dynamic=$(readelf -W -d "$program")
headers=$(readelf -W -h -l "$program")
symbols=$(readelf -W --dyn-syms "$program")
grep -q '\.symtab' <<<"$sections" && fail "the program is not stripped"
grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "the program is not linked with -z now"
grep -q 'GNU_RELRO' <<<"$headers" || fail "the program has no read-only relocations"
grep -q 'DYN (Position-Independent Executable' <<<"$headers" || fail "the program is not position independent"
grep -q '__[a-z]*printf_chk\|__mem[a-z]*_chk\|__str[a-z]*_chk' <<<"$symbols" || fail "the program uses no fortified libc calls"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"

# Installed with apt into a copy of the Debian desktop base: the package's own Depends must be
# enough for the window to come up with its icon font.
base=$build/debian-desktop-base-bookworm
"$here/debian_desktop_base.sh" bookworm "$base"
root=$work/debian
cp -a --reflink=auto "$base" "$root"
cp "$deb" "$root/tmp/"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/tmp/$(basename "$deb")" >"$work/apt.log" || { tail -20 "$work/apt.log"; fail "apt could not install the package"; }
mkdir -p "$root/tmp/.X11-unix"
launcher=$work/launcher.sh
cat >"$launcher" <<LAUNCH
#!/bin/sh
exec unshare --mount --fork --kill-child sh -c 'mount -t proc proc "$root/proc" &&
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
  exec chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="\$DISPLAY" HOME=/tmp solvane-demo'
LAUNCH
chmod +x "$launcher"
export SOLVANE_APP_LAUNCHER=$launcher QT_QPA_PLATFORM=xcb
status=0
xvfb-run -a -s "-screen 0 1280x900x24 -ac" "$window_test" || status=$?
rm -rf "$root"
exit $status
