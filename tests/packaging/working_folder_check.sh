#!/usr/bin/env bash
# Starts the installed bundle from a folder another user could control and records, with strace,
# every file it names: none may be named relative to the working folder (where anything could be
# planted, a font to parse, say). A file is planted where Qt once looked, so a lapse shows.
#   working_folder_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/bundle
cmake --install "$build" --prefix "$prefix" >/dev/null
mkdir -p "$work/cwd/:" "$work/runtime" "$work/config"
chmod 0700 "$work/runtime"
cp "$prefix/fonts/Roboto-Regular.ttf" "$work/cwd/:/non-existent"
log=$work/files.log

cd "$work/cwd"
# The program runs for a few seconds (start-up, its check, the first frames), then is ended.
XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x900x24" \
  strace -f -qq -e trace=%file -o "$log" timeout 8 "$prefix/solvane-demo" >/dev/null 2>&1 || true

if ! grep -q "\"$prefix/fonts/Roboto-Regular.ttf\"" "$log"; then
  echo "the program did not get as far as its fonts; nothing was checked" >&2
  exit 1
fi
# A system call whose path (its first argument, or its second after AT_FDCWD) is relative.
relative=$(grep -E '^[0-9]+ +[a-z0-9_]+\((AT_FDCWD, )?"[^/]' "$log" || true)
if [ -n "$relative" ]; then
  echo "the program named files relative to its working folder:" >&2
  echo "$relative" >&2
  exit 1
fi
echo "no file named relative to the working folder ($(wc -l <"$log") file calls)"
