#!/usr/bin/env bash
# Installs the library, its development files and the publisher's tool into an empty prefix, builds
# each example against that prefix only, and updates the widgets example through feeds and archives
# made with the installed tool and served on loopback: from 1.0 to 2.0 with automatic updates (staged
# in the background, installed as it is asked to end, the next start is 2.0), then from 2.0 to 3.0 on
# a real X display, where the person presses "Install Update" in the library's dialog and the
# program relaunches as 3.0. The QML example, with the QML module from the prefix, updates from 1.0
# to 2.0 the same way on an X display; a plain QML file run by Qt's qml tool checks a feed through
# the module alone; and qmllint knows the module's types.
set -euo pipefail
build=$1
examples=$2
work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
script_folder=$(cd "$(dirname "$0")" && pwd)
qt_tools=/usr/lib/qt6/bin
for tool in qml qmllint; do
  [ -x "$qt_tools/$tool" ] || fail "Qt's $tool is missing (scripts/install-deps installs it)"
done

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
for component in library development tool qml; do
  cmake --install "$build" --prefix "$prefix" --component $component >/dev/null
done
echo "== installed"
(cd "$prefix" && find . -type f -o -type l | sort)
for file in lib/libSolvaneUpdates.so.2 lib/libSolvaneUpdates.so include/SolvaneUpdates/UpdateFacility.h \
            include/SolvaneUpdates/UpdatePrompt.h include/SolvaneUpdates/UpdateError.h \
            include/SolvaneUpdates/solvaneupdates_export.h lib/cmake/SolvaneUpdates/SolvaneUpdatesConfig.cmake \
            lib/cmake/SolvaneUpdates/SolvaneUpdatesConfigVersion.cmake bin/solvane-release \
            share/man/man1/solvane-release.1.gz lib/qt6/qml/Solvane/Updates/qmldir \
            lib/qt6/qml/Solvane/Updates/libsolvane_updates_qmlplugin.so \
            lib/qt6/qml/Solvane/Updates/solvane_updates_qmlplugin.qmltypes; do
  [ -e "$prefix/$file" ] || fail "the install lacks $file"
done
# Only the public API is exported.
if nm -D --defined-only "$prefix/lib/libSolvaneUpdates.so.2" | c++filt | grep -E ' [TDBVW] ' | grep -v 'Solvane::'; then
  fail "the library exports symbols outside its public API"
fi

# Configured against the prefix and Qt, nothing of this source tree: a header or target that the
# package lacks fails here.
source_tree=$(cd "$examples/.." && pwd)
configure() { # SOURCE BUILD [SETTING...]
  local source=$1 binary=$2
  shift 2
  cmake -S "$source" -B "$binary" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_INSTALL_RPATH_USE_LINK_PATH=ON -DCMAKE_CXX_FLAGS="${EXAMPLE_SANITIZER_FLAGS:-}" \
    -DCMAKE_EXE_LINKER_FLAGS="${EXAMPLE_SANITIZER_FLAGS:-}" "$@" >"$binary.log" 2>&1 || { cat "$binary.log"; fail "configuring $source"; }
  if grep -q "$source_tree/platform" "$binary/build.ninja"; then fail "$source was built with files of the source tree"; fi
  cmake --build "$binary" >>"$binary.log" 2>&1 || { cat "$binary.log"; fail "building $source"; }
}
# The publisher's side, with the installed tool: a key, release 2.0 as an archive, a signed feed.
release_tool=$prefix/bin/solvane-release
key=$("$release_tool" keygen --private-key "$work/release-key")
configure "$examples/custom-ui" "$work/custom-ui" -DEXAMPLE_PUBLIC_KEY="$key"
echo "== custom-ui example built"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
feed=http://127.0.0.1:$port/dist/appcast.xml
mkdir -p "$work/www/dist"
configure "$examples/widgets" "$work/widgets-2.0" -DEXAMPLE_VERSION=2.0 -DEXAMPLE_PUBLIC_KEY="$key" \
  -DEXAMPLE_FEED="$feed" -DEXAMPLE_BUNDLE=OFF
(cd "$work/widgets-2.0" && cpack -G TXZ >/dev/null) || fail "cpack could not make the update archive"
archive=widgets-example-2.0-linux.tar.xz
cp "$work/widgets-2.0/$archive" "$work/www/dist/"
"$release_tool" appcast --private-key "$work/release-key" --appcast "$work/www/dist/appcast.xml" \
  --release-version 2.0 --url "http://127.0.0.1:$port/dist/$archive" "$work/www/dist/$archive" >/dev/null

# The user's side: 1.0 installed in a folder of its own, with automatic updates on.
configure "$examples/widgets" "$work/widgets-1.0" -DEXAMPLE_VERSION=1.0 -DEXAMPLE_PUBLIC_KEY="$key" \
  -DEXAMPLE_FEED="$feed" -DEXAMPLE_BUNDLE=OFF
echo "== widgets example built, 1.0 and 2.0"
app=$work/app
cmake --install "$work/widgets-1.0" --prefix "$app" >/dev/null
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CONFIG_HOME/Solvane Examples"
printf '[updates]\nautomatic=true\n' >"$XDG_CONFIG_HOME/Solvane Examples/Widgets Example.conf"
[ "$("$app/widgets-example" --version)" = 1.0 ] || fail "the installed example is not 1.0"

timeout 300 python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -sf "$feed" >/dev/null && break
  sleep 0.1
done
# --foreground: a TERM sent to timeout reaches the example once, as the session's end does, not a
# second time through timeout's process group (a second TERM during the quit ends at once, on purpose).
timeout --foreground 120 "$app/widgets-example" >"$work/app.log" 2>&1 &
program=$!
for _ in $(seq 600); do
  grep -q "update event: update-downloaded" "$work/app.log" && break
  kill -0 $program 2>/dev/null || { cat "$work/app.log"; fail "the example ended before the update was staged"; }
  sleep 0.1
done
grep -q "update event: update-downloaded" "$work/app.log" || { cat "$work/app.log"; fail "no update was staged"; }
kill -TERM $program
status=0
wait $program || status=$?
[ $status -eq 0 ] || { cat "$work/app.log"; fail "the example did not end cleanly when asked to (status $status)"; }
cat "$work/app.log"
[ "$("$app/widgets-example" --version)" = 2.0 ] || fail "the next start is not 2.0"
grep -q '"version": "2.0"' "$app/solvane-manifest.json" || fail "the installed manifest is not 2.0's"
echo "== 1.0 updated itself to 2.0 on quit"

configure "$examples/widgets" "$work/widgets-3.0" -DEXAMPLE_VERSION=3.0 -DEXAMPLE_PUBLIC_KEY="$key" \
  -DEXAMPLE_FEED="$feed" -DEXAMPLE_BUNDLE=OFF
(cd "$work/widgets-3.0" && cpack -G TXZ >/dev/null) || fail "cpack could not make the update archive"
cp "$work/widgets-3.0/widgets-example-3.0-linux.tar.xz" "$work/www/dist/"
"$release_tool" appcast --private-key "$work/release-key" --appcast "$work/www/dist/appcast.xml" \
  --release-version 3.0 --url "http://127.0.0.1:$port/dist/widgets-example-3.0-linux.tar.xz" \
  "$work/www/dist/widgets-example-3.0-linux.tar.xz" >/dev/null
printf '[updates]\nautomatic=false\n' >"$XDG_CONFIG_HOME/Solvane Examples/Widgets Example.conf"
export app work
timeout 240 xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  export QT_QPA_PLATFORM=xcb
  "$app/widgets-example" >"$work/app-2.0.log" 2>&1 &
  program=$!
  window_named() { # the first window whose name matches, waited for up to a minute
    for _ in $(seq 300); do
      xdotool search --name "$1" 2>/dev/null | head -n 1 | grep . && return 0
      sleep 0.2
    done
    return 1
  }
  dialog=$(window_named "^Software Update\$") || { echo "the update dialog did not show"; exit 1; }
  sleep 2 # its first frame, and the focus on "Install Update"
  xdotool windowfocus --sync "$dialog" key Return
  relaunched=$(window_named "^Widgets Example 3\.0\$") || { echo "no window of 3.0 showed"; exit 1; }
  wait $program || { echo "2.0 did not end cleanly after starting 3.0"; exit 1; }
  kill -TERM "$(xdotool getwindowpid "$relaunched")"
' || { cat "$work/app-2.0.log"; fail "2.0 did not install 3.0 from its dialog and relaunch"; }
cat "$work/app-2.0.log"
[ "$("$app/widgets-example" --version)" = 3.0 ] || fail "the folder does not hold 3.0"
echo "== 2.0 installed 3.0 from its dialog and relaunched"

# The QML example, built against the prefix like the others, finds the module by the prefix's
# import path, and the plugin finds the library by the library path: it carries no runpath.
export QML_IMPORT_PATH=$prefix/lib/qt6/qml LD_LIBRARY_PATH=$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
qml_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
qml_feed=http://127.0.0.1:$qml_port/dist/appcast.xml
mkdir -p "$work/qml-www/dist"
configure "$examples/qml" "$work/qml-2.0" -DEXAMPLE_VERSION=2.0 -DEXAMPLE_PUBLIC_KEY="$key" \
  -DEXAMPLE_FEED="$qml_feed" -DEXAMPLE_BUNDLE=OFF
(cd "$work/qml-2.0" && cpack -G TXZ >/dev/null) || fail "cpack could not make the QML example's update archive"
cp "$work/qml-2.0/qml-example-2.0-linux.tar.xz" "$work/qml-www/dist/"
"$release_tool" appcast --private-key "$work/release-key" --appcast "$work/qml-www/dist/appcast.xml" \
  --release-version 2.0 --url "http://127.0.0.1:$qml_port/dist/qml-example-2.0-linux.tar.xz" \
  "$work/qml-www/dist/qml-example-2.0-linux.tar.xz" >/dev/null
configure "$examples/qml" "$work/qml-1.0" -DEXAMPLE_VERSION=1.0 -DEXAMPLE_PUBLIC_KEY="$key" \
  -DEXAMPLE_FEED="$qml_feed" -DEXAMPLE_BUNDLE=OFF
echo "== QML example built, 1.0 and 2.0"

# qmllint reads the installed module's types: the example and the feed check use none it lacks.
lint=$("$qt_tools/qmllint" -I "$QML_IMPORT_PATH" "$work/qml-1.0/Main.qml" "$script_folder/feed_check.qml" 2>&1) \
  || { echo "$lint"; fail "qmllint found faults in the QML using the installed module"; }
if grep -q "Warning" <<<"$lint"; then echo "$lint"; fail "qmllint warned about the QML using the installed module"; fi
echo "== qmllint knows the installed module's types"

timeout 300 python3 -m http.server "$qml_port" --bind 127.0.0.1 --directory "$work/qml-www" >"$work/qml-server.log" 2>&1 &
qml_server=$!
trap 'kill $server $qml_server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -sf "$qml_feed" >/dev/null && break
  sleep 0.1
done

# The module alone, in a plain QML file: the check runs and finds 2.0 offered. Qt's qml tool is not
# built with the sanitizers that a sanitized library and plugin carry: their runtime is loaded
# first, and only the library's own faults count, not the tool's leaks.
qml_tool_environment=()
if [ -n "${EXAMPLE_SANITIZER_FLAGS:-}" ]; then
  qml_tool_environment=(LD_PRELOAD="$(g++ -print-file-name=libasan.so)" ASAN_OPTIONS=detect_leaks=0)
fi
timeout 60 env "${qml_tool_environment[@]}" "$qt_tools/qml" "$script_folder/feed_check.qml" -- "$qml_feed" "$key" \
  >"$work/feed-check.log" 2>&1 \
  || { cat "$work/feed-check.log"; fail "the qml tool's feed check did not end well"; }
cat "$work/feed-check.log"
grep -q "update event: checking-for-update" "$work/feed-check.log" || fail "the feed check did not start a check"
grep -q "update event: update-available" "$work/feed-check.log" || fail "the feed check did not find 2.0 offered"
echo "== the qml tool checked the feed through the module"

qml_app=$work/qml-app
cmake --install "$work/qml-1.0" --prefix "$qml_app" >/dev/null
printf '[updates]\nautomatic=true\n' >"$XDG_CONFIG_HOME/Solvane Examples/QML Example.conf"
[ "$("$qml_app/qml-example" --version)" = 1.0 ] || fail "the installed QML example is not 1.0"
export qml_app
timeout 240 xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  export QT_QPA_PLATFORM=xcb
  timeout --foreground 120 "$qml_app/qml-example" >"$work/qml-app.log" 2>&1 &
  program=$!
  for _ in $(seq 600); do
    grep -q "update event: update-downloaded" "$work/qml-app.log" && break
    kill -0 $program 2>/dev/null || { echo "the QML example ended before the update was staged"; exit 1; }
    sleep 0.1
  done
  grep -q "update event: update-downloaded" "$work/qml-app.log" || { echo "no update was staged"; exit 1; }
  kill -TERM $program
  wait $program || { echo "the QML example did not end cleanly when asked to"; exit 1; }
' || { cat "$work/qml-app.log"; fail "the QML example did not update itself to 2.0 on quit"; }
cat "$work/qml-app.log"
[ "$("$qml_app/qml-example" --version)" = 2.0 ] || fail "the QML example's next start is not 2.0"
grep -q '"version": "2.0"' "$qml_app/solvane-manifest.json" || fail "the QML example's manifest is not 2.0's"
echo "== the QML example updated itself from 1.0 to 2.0 on quit"
echo "PASS: the widgets example updated itself from 1.0 to 2.0 on quit, and from 2.0 to 3.0 from its dialog;" \
  "the QML example from 1.0 to 2.0 on quit"
