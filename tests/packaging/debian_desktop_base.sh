#!/usr/bin/env bash
# Makes ROOT a Debian 12 desktop base without Qt: debootstrap's minbase plus the X11 client
# libraries, Mesa, fontconfig and a font. Made once and kept; a marker file says it is complete.
#   debian_desktop_base.sh ROOT
set -euo pipefail
root=$1
desktop_base=(
  libx11-6 libx11-xcb1 libxcb1 libxcb-glx0 libxcb-icccm4 libxcb-image0 libxcb-keysyms1 libxcb-randr0
  libxcb-render-util0 libxcb-render0 libxcb-shape0 libxcb-shm0 libxcb-sync1 libxcb-util1 libxcb-xfixes0
  libxcb-xkb1 libsm6 libice6
  libegl1 libglx0 libopengl0 libgl1 libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libfontconfig1 libfreetype6 fonts-dejavu-core
)
if [ ! -f "$root/.desktop-base" ]; then
  rm -rf "$root"
  debootstrap --variant=minbase bookworm "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${desktop_base[@]}"
  touch "$root/.desktop-base"
fi
