#!/usr/bin/env bash
# The library's Debian packages as an adopter meets them: made by scripts/package from this source
# tree, lintian finds neither an error nor a warning, and installed with apt into a copy of the
# Debian 12 desktop base together with a compiler, the examples and a program of ten lines build
# against /usr alone, the widgets example's folder made with solvane_add_update_bundle() finds its
# libraries, and the publisher's tool runs.
#   library_packages_check.sh BUILD_DIR SOURCE_DIR WORK
set -euo pipefail
build=$(cd "$1" && pwd)
source_tree=$(cd "$2" && pwd)
work=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "library packages check: $*" >&2
  exit 1
}
step() { echo "== $(date +%T) $*"; }

# The build tree of the packages is kept in WORK between runs, so a second run rebuilds only what
# changed; it uses this build's compiler launcher (ccache, where there is one).
mkdir -p "$work"
rm -rf "$work/packages"
step "making the packages"
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$launcher" ]; then export CMAKE_CXX_COMPILER_LAUNCHER=$launcher CMAKE_C_COMPILER_LAUNCHER=$launcher; fi
SOLVANE_PACKAGE_TREES=$work/trees "$source_tree/scripts/package" --library-only "$work/packages" >"$work/package.log" 2>&1 ||
  { tail -40 "$work/package.log"; fail "scripts/package could not make the packages"; }

step "lintian"
# (--fail-on names each level that fails: warning alone would let errors pass.)
lintian --fail-on error,warning --info "$work"/packages/*.deb | tee "$work/lintian.txt" ||
  fail "lintian reports errors or warnings"

triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
package_of() { # NAME: the one .deb of that package
  local found=("$work/packages/$1"_*.deb)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "scripts/package made no single package $1"
  echo "${found[0]}"
}
library=$(package_of libsolvaneupdates2)
development=$(package_of libsolvaneupdates-dev)
tool=$(package_of solvane-release)
version=$(dpkg-deb -f "$library" Version)

# What each package holds: its files where Debian puts them, its copyright and changelog.
while read -r deb paths; do
  contents=$(dpkg-deb -c "$deb")
  for path in $paths; do
    grep -q " \./$path\( \|$\)" <<<"$contents" || fail "$(basename "$deb") lacks /$path"
  done
done <<TABLE
$library usr/lib/$triplet/libSolvaneUpdates.so.2 usr/lib/$triplet/qt6/qml/Solvane/Updates/qmldir usr/lib/$triplet/qt6/qml/Solvane/Updates/libsolvane_updates_qmlplugin.so usr/share/doc/libsolvaneupdates2/copyright usr/share/doc/libsolvaneupdates2/changelog.gz
$development usr/lib/$triplet/libSolvaneUpdates.so usr/include/SolvaneUpdates/UpdateFacility.h usr/lib/$triplet/cmake/SolvaneUpdates/SolvaneUpdatesConfig.cmake usr/lib/$triplet/cmake/SolvaneUpdates/SolvaneUpdatesBundle.cmake usr/share/doc/libsolvaneupdates-dev/copyright usr/share/doc/libsolvaneupdates-dev/changelog.gz
$tool usr/bin/solvane-release usr/share/man/man1/solvane-release.1.gz usr/share/doc/solvane-release/copyright usr/share/doc/solvane-release/changelog.gz
TABLE
[ "$(dpkg-deb -I "$library" shlibs)" = "libSolvaneUpdates 2 libsolvaneupdates2 (>= $version)" ] ||
  fail "the library's shlibs file is not 'libSolvaneUpdates 2 libsolvaneupdates2 (>= $version)'"
depends=$(dpkg-deb -f "$development" Depends)
for needed in "libsolvaneupdates2 (= $version)" qt6-base-dev; do
  grep -qF "$needed" <<<"$depends" || fail "libsolvaneupdates-dev does not depend on $needed: $depends"
done
# The programs and the library search no folder of their own.
for deb in "$library" "$tool"; do
  rm -rf "$work/extracted"
  dpkg-deb -x "$deb" "$work/extracted"
  while read -r elf; do
    dynamic=$(readelf -d "$elf")
    if grep -q 'RPATH\|RUNPATH' <<<"$dynamic"; then fail "${elf#"$work/extracted"} has a library search path"; fi
  done < <(find "$work/extracted" -type f \( -name '*.so*' -o -path '*/bin/*' \))
done
rm -rf "$work/extracted"

# Installed with apt, with a compiler, into a copy of the Debian 12 desktop base: the packages'
# Depends and Recommends must be all the examples need. The base itself stays as it is.
step "a copy of the Debian 12 desktop base"
base=$build/debian-desktop-base-bookworm
"$here/debian_desktop_base.sh" bookworm "$base" >"$work/desktop-base.log" 2>&1 ||
  { tail -30 "$work/desktop-base.log"; fail "the Debian 12 desktop base could not be made"; }
root=$work/debian
rm -rf "$root"
cp -a --reflink=auto "$base" "$root"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/tmp/packages" "$root/tmp/outside"
cp "$library" "$development" "$tool" "$root/tmp/packages/"
cp -a "$source_tree/examples" "$root/tmp/examples"
# A program of its own (not one of the examples) that makes the facility.
cat >"$root/tmp/outside/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(OutsideProgram LANGUAGES CXX)
find_package(SolvaneUpdates 2.0 REQUIRED)
add_executable(outside-program main.cpp)
target_link_libraries(outside-program PRIVATE Solvane::Updates)
CMAKE
cat >"$root/tmp/outside/main.cpp" <<'CPP'
#include <QGuiApplication>
#include <SolvaneUpdates/UpdateFacility.h>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0"));
    Solvane::UpdateFacility updates{Solvane::UpdateFacility::Options{}};
    std::puts("the update facility is made");
}
CPP
# Run in the copy with /proc mounted (in a mount namespace of its own, gone with the command) and
# an environment of nothing but the basics: no CMAKE_PREFIX_PATH, no compiler launcher.
in_root() {
  unshare --mount --fork sh -c 'root=$1; shift; mount -t proc proc "$root/proc" &&
    exec chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"' \
    sh "$root" "$@"
}
# dpkg writes without syncing each file: the copy is thrown away afterwards.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
# What the packages recommend is installed too, the rest of the recommendations (a desktop's worth,
# through Qt and the compiler) is not.
recommended=$(for deb in "$library" "$development" "$tool"; do dpkg-deb -f "$deb" Recommends; done |
  tr ',' '\n' | awk 'NF { print $1 }' | sort -u)
step "installing the packages with apt"
# shellcheck disable=SC2086 # one package a word
in_root sh -c 'export DEBIAN_FRONTEND=noninteractive && apt-get update -q && cd /tmp/packages &&
  apt-get install -y -q --no-install-recommends ./libsolvaneupdates2_*.deb ./libsolvaneupdates-dev_*.deb \
    ./solvane-release_*.deb cmake g++ ninja-build "$@"' sh $recommended \
  >"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt could not install the packages"; }
in_root sh -c "ldconfig -p | grep -q 'libSolvaneUpdates.so.2 .*=> .*/lib/$triplet/libSolvaneUpdates.so.2\$'" ||
  fail "the library is not in the dynamic linker's cache after the install (no ldconfig trigger ran)"

step "building against the installed packages"
in_root solvane-release --help >"$work/release-help.txt" || fail "solvane-release --help failed"
grep -q keygen "$work/release-help.txt" || fail "solvane-release --help names no keygen"
key=$(in_root solvane-release keygen --private-key /tmp/release-key) || fail "solvane-release keygen failed"

build_in_root() { # NAME SOURCE [SETTING...]
  local name=$1 source=$2
  shift 2
  in_root sh -c 'name=$1 source=$2; shift 2; cmake -S "$source" -B "/tmp/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" &&
    cmake --build "/tmp/build/$name"' sh "$name" "$source" "$@" >"$work/$name.log" 2>&1 ||
    { tail -30 "$work/$name.log"; fail "$name did not configure and build against the installed packages"; }
  grep -q "/usr/lib/$triplet/libSolvaneUpdates.so" "$root/tmp/build/$name/build.ninja" ||
    fail "$name was not linked with the installed library"
}
build_in_root widgets /tmp/examples/widgets -DEXAMPLE_PUBLIC_KEY="$key"
build_in_root custom-ui /tmp/examples/custom-ui -DEXAMPLE_PUBLIC_KEY="$key"
build_in_root outside /tmp/outside
[ "$(in_root /tmp/build/outside/outside-program)" = "the update facility is made" ] ||
  fail "the program of its own did not make the update facility"

# The widgets example's folder, made by the installed solvane_add_update_bundle() from the system's
# Qt, carries the library from /usr, and its program finds every library it links.
in_root cmake --install /tmp/build/widgets --prefix /tmp/widgets-example >"$work/widgets-install.log" 2>&1 ||
  { tail -30 "$work/widgets-install.log"; fail "the widgets example's folder could not be made"; }
linked=$(in_root ldd /tmp/widgets-example/widgets-example) || fail "ldd could not read the widgets example's program"
grep -q 'libSolvaneUpdates.so.2 => /tmp/widgets-example/lib/libSolvaneUpdates.so.2' <<<"$linked" ||
  { echo "$linked"; fail "the widgets example's program does not load the library of its folder"; }
if grep -q 'not found' <<<"$linked"; then echo "$linked"; fail "the widgets example's program lacks libraries"; fi
echo "PASS: $(cd "$work/packages" && echo *.deb) are lintian-clean, install with apt and build the examples against /usr"
