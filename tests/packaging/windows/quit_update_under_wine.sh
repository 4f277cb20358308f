#!/usr/bin/env bash
# Updates at the quit of the version the MSI installed, under Wine: 1.0.0 from the MSI that
# windows-packages made, offered 1.1.0 (its update archive) in a feed that nginx serves on loopback.
# CASE is how the program comes to its end:
#   on-quit         the person presses Install on Quit, then closes the program (WM_CLOSE): the
#                   record names 1.1.0 afterwards, and the next start runs it
#   automatic       automatic updates on: the start's check makes 1.1.0 ready without a dialog, and
#                   the close installs it
#   session-end     automatic updates on, then the session ends as Windows ends it (END_SESSION,
#                   end_session.cpp: WM_QUERYENDSESSION and WM_ENDSESSION to the program's windows,
#                   which Qt turns into commitDataRequest and aboutToQuit, and the process ended
#                   right after; Wine's own wineboot --end-session lets it run on): 1.1.0 is installed
#                   by then, and the next start runs it. (This test waits for the answers without
#                   the time limit Windows sets; a session's end that cuts the install short leaves
#                   the release kept, as killed-staged shows.)
#   killed-staged   automatic updates on, the program killed once 1.1.0 is ready: the record still
#                   names 1.0.0, and the next start installs the kept 1.1.0 and runs it
#   killed-moving   as killed-staged, and then what a kill in the middle of the quit's install leaves:
#                   the kept 1.1.0 moved out of its work folder to a version folder of its own and
#                   solvane-previous written, solvane-current not yet: 1.0.0 runs at the next start,
#                   which installs the kept 1.1.0 all the same and runs it
#   killed-install  the person presses Install Update and the program is killed while it unpacks:
#                   the record names 1.0.0, whole; the next start clears what the install left and
#                   runs 1.0.0, and its check offers 1.1.0 again
# Every version the record names is checked whole: each file as the MSI or the archive made it.
# Exit 77: a tool to read the windows with is missing.
#   quit_update_under_wine.sh PACKAGES WORK RELEASE_TOOL PORT CASE END_SESSION
set -euo pipefail
packages=$1 WORK=$2 RELEASE_TOOL=$3 PORT=$4 case=$5 end_session=$6
case $case in
on-quit | automatic | session-end | killed-staged | killed-moving | killed-install) ;;
*)
  echo "unknown case $case" >&2
  exit 2
  ;;
esac
source "$(dirname "$0")/wine_desktop.sh"
archive=$WORK/dist/solvane-demo-1.1.0-windows-x64.tar.xz
cp "$packages/packages/solvane-demo-1.1.0-windows-x64.tar.xz" "$archive"
sign_feed "$archive" 1.1.0 "$packages/release.key"

install_msi "$packages/packages/solvane-demo-1.0.0-windows-x64.msi"
record() { tr -d '\r\n' <"$installed/solvane-current"; }

# What each version's folder holds, file by file: 1.0.0 as the MSI installed it, 1.1.0 as its
# archive holds it.
hashes() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
hashes "$installed/1.0.0" >"$WORK/whole-1.0.0.txt"
mkdir "$WORK/archive-1.1.0"
tar -xJf "$archive" -C "$WORK/archive-1.1.0"
hashes "$WORK/archive-1.1.0" >"$WORK/whole-1.1.0.txt"
# check_record_whole: the record names 1.0.0 or 1.1.0, and that folder holds every file of it unchanged.
check_record_whole() {
  local named
  named=$(record)
  [ -f "$WORK/whole-$named.txt" ] || { echo "the record names \"$named\", no version of this test" >&2; ls -A "$installed" >&2; exit 1; }
  hashes "$installed/$named" | diff "$WORK/whole-$named.txt" - >&2 ||
    { echo "the $named folder the record names is not whole (above: what differs)" >&2; exit 1; }
}

automatic_updates_on() {
  timeout 60 "$wine" reg add 'HKCU\Software\Solvane\Solvane Demo\updates' /v automatic /t REG_SZ /d true /f >/dev/null
}

# wait_for_kept: 1.1.0 downloaded, verified and kept for a later run beside the versions.
wait_for_kept() {
  local deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && ! compgen -G "$installed/.update-*/.solvane-update-kept" >/dev/null; do
    sleep 1
  done
  compgen -G "$installed/.update-*/.solvane-update-kept" >/dev/null ||
    { echo "1.1.0 was not made ready for the quit within five minutes" >&2; show_screen failure; exit 1; }
}

kill_program() {
  local pids
  pids=$(pgrep -f 'solvane-demo\.exe' || true)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  for _ in $(seq 100); do [ -z "$(running_versions)" ] && return; sleep 0.1; done
  echo "the program did not end when killed" >&2
  exit 1
}

# expect_updated_start: started again, 1.1.0 runs from its folder, whole, and says it was updated.
expect_updated_start() {
  start_program
  local deadline=$((SECONDS + 180))
  while [ "$SECONDS" -lt "$deadline" ] && [ "$(running_versions)" != 1.1.0 ]; do sleep 1; done
  [ "$(running_versions)" = 1.1.0 ] ||
    { echo "1.1.0 does not run at the next start (running: $(running_versions | tr '\n' ' '))" >&2
      ls -A "$installed" >&2; show_screen failure; exit 1; }
  [ "$(record)" = 1.1.0 ] || { echo "the record names $(record), not 1.1.0" >&2; exit 1; }
  check_record_whole
  read_until "Software Update" updated "was updated to version" 180 ||
    { echo "the next start does not say it was updated; it reads:" >&2; cat "$WORK/updated.txt" >&2 || true
      show_screen failure; exit 1; }
  grep -qF "Solvane Demo was updated to version 1.1.0" "$WORK/updated.txt" ||
    { echo "the next start is not 1.1.0, updated; it reads:" >&2; cat "$WORK/updated.txt" >&2; exit 1; }
  end_program
}

case $case in
on-quit)
  start_program
  read_until "Software Update" offer "Install on Quit" ||
    { echo "no offer of 1.1.0 within two minutes; the dialog reads:" >&2; cat "$WORK/offer.txt" >&2 || true; exit 1; }
  click_text "Software Update" "Install on Quit" offer
  wait_for_kept
  [ "$(running_versions)" = 1.0.0 ] && [ "$(record)" = 1.0.0 ] ||
    { echo "Install on Quit changed the running version before the quit" >&2; exit 1; }
  end_program
  [ "$(record)" = 1.1.0 ] || { echo "the quit did not install 1.1.0: the record names $(record)" >&2; cat "$WORK/program.log" >&2; exit 1; }
  check_record_whole
  expect_updated_start
  echo "Install on Quit installed 1.1.0 at the quit; the next start runs it"
  ;;
automatic)
  automatic_updates_on
  start_program
  wait_for_kept
  end_program
  [ "$(record)" = 1.1.0 ] || { echo "the quit did not install the automatic update: the record names $(record)" >&2; exit 1; }
  check_record_whole
  expect_updated_start
  echo "the automatic update was installed at the quit; the next start runs 1.1.0"
  ;;
session-end)
  automatic_updates_on
  start_program
  wait_for_kept
  timeout 180 "$wine" "$(windows_path "$end_session")" solvane-demo.exe ||
    { echo "the session's end did not reach the program's windows" >&2; exit 1; }
  # Ended on the Windows side; its Linux process goes a moment later.
  for _ in $(seq 100); do [ -z "$(running_versions)" ] && break; sleep 0.1; done
  [ -z "$(running_versions)" ] || { echo "the program runs on after its session ended" >&2; exit 1; }
  check_record_whole
  [ "$(record)" = 1.1.0 ] ||
    { echo "the session's end did not install 1.1.0: the record names $(record)" >&2; ls -A "$installed" >&2; exit 1; }
  expect_updated_start
  echo "1.1.0 was installed at the session's end; the next start runs it"
  ;;
killed-staged)
  automatic_updates_on
  start_program
  wait_for_kept
  kill_program
  [ "$(record)" = 1.0.0 ] || { echo "the kill left the record naming $(record)" >&2; exit 1; }
  check_record_whole
  expect_updated_start
  echo "1.1.0, kept when the program was killed, was installed at the next start and runs"
  ;;
killed-moving)
  automatic_updates_on
  start_program
  wait_for_kept
  kill_program
  # The install's first steps at the quit, by hand: the move out to a folder named by the version,
  # then the record of the version before.
  kept=$(dirname "$(compgen -G "$installed/.update-*/.solvane-update-kept" | head -1)")
  mv "$kept/unpacked" "$installed/1.1.0"
  printf '1.0.0\r\n' >"$installed/solvane-previous"
  [ "$(record)" = 1.0.0 ] || { echo "the record names $(record), not 1.0.0" >&2; exit 1; }
  check_record_whole
  expect_updated_start
  echo "1.1.0, moved in place when the install was cut, was installed at the next start and runs"
  ;;
killed-install)
  start_program
  read_until "Software Update" offer "Install Update" ||
    { echo "no offer of 1.1.0 within two minutes; the dialog reads:" >&2; cat "$WORK/offer.txt" >&2 || true; exit 1; }
  click_text "Software Update" "Install Update" offer
  # Killed once the new version's files are being unpacked.
  deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && [ -z "$(find "$installed" -mindepth 3 -maxdepth 3 -path '*/.update-*/unpacked/*' 2>/dev/null | head -1)" ]; do
    sleep 0.05
  done
  kill_program
  echo "killed while the install had: $(cd "$installed" && find . -maxdepth 2 | sort | tr '\n' ' ')"
  check_record_whole
  named=$(record)
  start_program
  deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ] && [ "$(running_versions)" != "$named" ]; do sleep 1; done
  [ "$(running_versions)" = "$named" ] ||
    { echo "$named does not run after the kill (running: $(running_versions | tr '\n' ' '))" >&2; exit 1; }
  if [ "$named" = 1.0.0 ]; then
    read_until "Software Update" offer-again "Install Update" ||
      { echo "1.1.0 is not offered again after the kill; the dialog reads:" >&2; cat "$WORK/offer-again.txt" >&2 || true; exit 1; }
  fi
  ! compgen -G "$installed/.update-*" >/dev/null ||
    { echo "the start after the kill left the killed install's work folder:" >&2; ls -A "$installed" >&2; exit 1; }
  end_program
  echo "killed during the install, the next start ran $named, whole, and cleared what the install left"
  ;;
esac
echo "not shown under Wine: Windows refusing to rename a folder in use (Wine allows it; this layout renames none)," \
  "the time Windows gives a program at the session's end, and the Restart Manager"
