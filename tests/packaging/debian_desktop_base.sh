#!/usr/bin/env bash
# Makes ROOT a Debian desktop base without Qt, of the release CODENAME (bookworm, trixie):
# debootstrap's minbase plus exactly what the portable bundle leaves to the system (docs/packaging.md,
# "The update archive"; platform/updates/cmake/SolvaneUpdatesBundle.cmake): the X11/xcb core, Mesa with what its packages
# pull in, fontconfig/freetype and a font, D-Bus and GLib. No xcb utility library (icccm, image,
# keysyms, render-util, shape, xkb, util), no libxkbcommon, libSM or libICE: the bundle carries
# those. Made once per ROOT and kept; a marker file says it is complete.
#   debian_desktop_base.sh CODENAME ROOT
# With --from, ROOT is made as a copy of the desktop base BASE (made first if need be) with
# PACKAGEs added, such as the Wayland client libraries of a Wayland desktop; the same check holds.
#   debian_desktop_base.sh CODENAME ROOT --from BASE PACKAGE...
set -euo pipefail
codename=$1
root=$2
from=""
added=()
if [ "${3:-}" = --from ]; then
  from=$4
  added=("${@:5}")
fi
desktop_base=(
  libx11-6 libx11-xcb1 libxcb1 libxcb-render0 libxcb-shm0
  libegl1 libglx0 libopengl0 libgl1 libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libfontconfig1 libfreetype6 fonts-dejavu-core
  libdbus-1-3 libglib2.0-0
)
# The marker names the packages added, so that a copy made with others is made again.
if [ ! -f "$root/.desktop-base" ] || [ "$(cat "$root/.desktop-base")" != "${added[*]}" ]; then
  rm -rf "$root"
  if [ -n "$from" ]; then
    "$0" "$codename" "$from"
    cp -a --reflink=auto "$from" "$root"
    rm -f "$root/.desktop-base"
    rm -rf "$root/opt/solvane-demo"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${added[@]}"
  else
    # debootstrap's own default mirror; the keyring of debian-archive-keyring knows both releases.
    debootstrap --variant=minbase "$codename" "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${desktop_base[@]}"
  fi
  # What the bundle carries must not be here, or the test could not see it missing.
  for carried in libxcb-icccm.so.4 libxcb-image.so.0 libxcb-keysyms.so.1 libxcb-render-util.so.0 \
    libxcb-shape.so.0 libxcb-xkb.so.1 libxcb-util.so.1 libxkbcommon.so.0 libxkbcommon-x11.so.0 libSM.so.6 libICE.so.6 \
    libQt6WaylandClient.so.6; do
    if [ -e "$root/usr/lib/x86_64-linux-gnu/$carried" ]; then
      echo "the $codename desktop base at $root has $carried, which the bundle must carry" >&2
      exit 1
    fi
  done
  printf '%s' "${added[*]}" >"$root/.desktop-base"
fi
