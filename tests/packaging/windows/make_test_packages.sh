#!/usr/bin/env bash
# The Windows packages the tests under Wine install, made by the windows-packages target of a build
# of this tree of their own: configured as the windows preset is, but checking the https feed of
# SERVER and trusting a release key that the publisher's (Linux) tool makes here. Writes into WORK:
#   release.key                                    the private key the tests sign feeds with
#   packages/solvane-demo-1.0.0-windows-x64.msi    the first install
#   packages/solvane-demo-1.0.0-windows-x64.tar.xz its update archive, which a delta is made from
#   packages/solvane-demo-1.1.0-windows-x64.tar.xz the update (the same build, as 1.1.0)
#   packages/solvane-demo-1.2.0-windows-x64.msi    an update as an installer enclosure (as 1.2.0)
# Exit 77: the host's tool is missing (build the release preset first; scripts/test does).
#   make_test_packages.sh SOURCE_DIR WORK RELEASE_TOOL SERVER KIT TOOLCHAIN JOBS
set -euo pipefail
source_dir=$1 work=$2 release_tool=$3 server=$4 kit=$5 toolchain=$6 jobs=$7
[ -x "$release_tool" ] || {
  echo "skipped: no publisher's tool at $release_tool to sign the test's feeds with; build it first:" \
    "cmake --build --preset release --target solvane-release"
  exit 77
}
mkdir -p "$work/packages"
rm -f "$work/release.key"
public_key=$("$release_tool" keygen --private-key "$work/release.key")

build=$work/build
package() { # VERSION: configure the build as that version and make its packages
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSOLVANE_WINDOWS_KIT="$kit" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DSOLVANE_BUILD_TESTS=OFF \
    -DSOLVANE_BUILD_BENCHMARKS=OFF -DSOLVANE_DEMO_BUILD=ON -DSOLVANE_UPDATE_SERVER="$server" \
    -DSOLVANE_UPDATE_PUBLIC_KEY="$public_key" -DSOLVANE_VERSION="$1" >"$work/build-$1.log" 2>&1 &&
    nice -n 10 cmake --build "$build" --parallel "$jobs" --target windows-packages >>"$work/build-$1.log" 2>&1 ||
    { tail -n 40 "$work/build-$1.log" >&2; echo "the packages of $1 were not made (log: $work/build-$1.log)" >&2; exit 1; }
}
package 1.1.0
mv "$build/packages/solvane-demo-1.1.0-windows-x64.tar.xz" "$work/packages/"
package 1.2.0
mv "$build/packages/solvane-demo-1.2.0-windows-x64.msi" "$work/packages/"
package 1.0.0
mv "$build/packages/solvane-demo-1.0.0-windows-x64.msi" "$build/packages/solvane-demo-1.0.0-windows-x64.tar.xz" \
  "$work/packages/"
ls -l "$work/packages"
