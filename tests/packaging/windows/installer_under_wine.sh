#!/usr/bin/env bash
# An update whose enclosure is an installer, under Wine: 1.0.0 from the MSI that windows-packages
# made, offered 1.2.0 in a feed that nginx serves on loopback; the person presses Install Update.
# CASE is what the feed's item carries:
#   msi           the MSI of 1.2.0 (per user), signed: the waiter runs msiexec once 1.0.0 has quit and
#                 relaunches; 1.2.0 runs afterwards (its window says so, its process runs from the
#                 1.2.0 folder, the record names it)
#   failing       a setup program that exits 1603, with the arguments "/S /D=probe": it gets exactly
#                 those, 1.0.0 runs again, and its start names the failure in the dialog
#   per-machine   an MSI that installs for every user: never run, the dialog offers the download page
#   msi-on-quit   the MSI of 1.2.0, and the person presses Install on Quit: 1.0.0 runs on until it is
#                 closed, msiexec runs after that, nothing is started again, and the next start runs 1.2.0
# What Wine cannot show: UAC (Wine runs all as an administrator, so a per-machine package would install
# here) and Windows' installer detection elevating a program (the waiter's asInvoker manifest is
# checked present, not seen at work).
# Exit 77: a tool to read the windows with is missing.
#   installer_under_wine.sh PACKAGES WORK RELEASE_TOOL PORT CASE FAILING_SETUP PER_MACHINE_MSI
set -euo pipefail
packages=$1 WORK=$2 RELEASE_TOOL=$3 PORT=$4 case=$5 failing_setup=$6 per_machine_msi=$7
source "$(dirname "$0")/wine_desktop.sh"

# sign_installer FILE VERSION [ARGUMENT...]: FILE (in dist/) published for Windows as VERSION.
sign_installer() {
  local file=$1 version=$2
  shift 2
  "$RELEASE_TOOL" appcast --private-key "$packages/release.key" --appcast "$WORK/dist/appcast.xml" \
    --release-version "$version" --os windows --feed-title "Solvane Demo" \
    --url "https://127.0.0.1:$PORT/dist/$(basename "$file")" "$@" "$file" >/dev/null
}
case $case in
msi | msi-on-quit)
  cp "$packages/packages/solvane-demo-1.2.0-windows-x64.msi" "$WORK/dist/"
  sign_installer "$WORK/dist/solvane-demo-1.2.0-windows-x64.msi" 1.2.0
  ;;
failing)
  cp "$failing_setup" "$WORK/dist/solvane-demo-1.2.0-setup.exe"
  sign_installer "$WORK/dist/solvane-demo-1.2.0-setup.exe" 1.2.0 --installer-arguments "/S /D=probe"
  export FAILING_SETUP_ARGUMENTS
  FAILING_SETUP_ARGUMENTS=$(windows_path "$WORK/setup-arguments.txt")
  ;;
per-machine)
  cp "$per_machine_msi" "$WORK/dist/solvane-demo-1.2.0-windows-x64.msi"
  sign_installer "$WORK/dist/solvane-demo-1.2.0-windows-x64.msi" 1.2.0
  ;;
*)
  echo "unknown case $case" >&2
  exit 2
  ;;
esac

install_msi "$packages/packages/solvane-demo-1.0.0-windows-x64.msi"
grep -q asInvoker "$installed/1.0.0/solvane-installer-waiter.exe" ||
  { echo "the installed folder has no waiter with an asInvoker manifest" >&2; ls "$installed/1.0.0" >&2; exit 1; }
record() { tr -d '\r\n' <"$installed/solvane-current"; }
start_program
read_until "Software Update" offer "Install Update" 180 ||
  { echo "no offer of 1.2.0 within three minutes; the dialog reads:" >&2; cat "$WORK/offer.txt" >&2 || true; exit 1; }
grep -qF 1.2.0 "$WORK/offer.txt" || { echo "the dialog offers no 1.2.0:" >&2; cat "$WORK/offer.txt" >&2; exit 1; }
if [ "$case" = msi-on-quit ]; then
  click_text "Software Update" "Install on Quit" offer
else
  click_text "Software Update" "Install Update" offer
fi

case $case in
msi)
  deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && [ "$(running_versions)" != 1.2.0 ]; do sleep 1; done
  [ "$(running_versions)" = 1.2.0 ] ||
    { echo "1.2.0 does not run after msiexec (running: $(running_versions | tr '\n' ' '))" >&2
      cat "$installed"/.update-installer-*/installer.log >&2 2>/dev/null | tail -n 30 || true; exit 1; }
  [ "$(record)" = 1.2.0 ] || { echo "the record names $(record), not 1.2.0" >&2; exit 1; }
  read_until "Software Update" relaunched "is the newest version" 120 ||
    { echo "the relaunched program does not say it is the newest version; it reads:" >&2
      cat "$WORK/relaunched.txt" >&2 || true; show_screen failure; exit 1; }
  grep -qF "Solvane Demo 1.2.0 is the newest version available" "$WORK/relaunched.txt" ||
    { echo "the relaunched program is not 1.2.0; it reads:" >&2; cat "$WORK/relaunched.txt" >&2; exit 1; }
  end_program
  echo "the MSI of 1.2.0 ran through msiexec after 1.0.0 quit: $(running_versions) runs, the record names $(record)"
  ;;
failing)
  deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && [ ! -s "$WORK/setup-arguments.txt" ]; do sleep 1; done
  [ -s "$WORK/setup-arguments.txt" ] || { echo "the setup program did not run" >&2; exit 1; }
  [ "$(tr -d '\r' <"$WORK/setup-arguments.txt")" = "$(printf '/S\n/D=probe')" ] ||
    { echo "the setup program was given other arguments than the signed item's:" >&2
      cat "$WORK/setup-arguments.txt" >&2; exit 1; }
  read_until "Software Update" failure "1603" 300 ||
    { echo "the next start does not name the failure (1603); the dialog reads:" >&2
      cat "$WORK/failure.txt" >&2 || true; show_screen failure; exit 1; }
  tr '\n' ' ' <"$WORK/failure.txt"; echo
  grep -qF "fatal" "$WORK/failure.txt" || { echo "the dialog does not say what 1603 means" >&2; exit 1; }
  [ "$(running_versions)" = 1.0.0 ] || { echo "1.0.0 does not run again (running: $(running_versions | tr '\n' ' '))" >&2; exit 1; }
  [ "$(record)" = 1.0.0 ] || { echo "the record names $(record), not 1.0.0" >&2; exit 1; }
  end_program
  echo "the failing setup program got the signed arguments, 1.0.0 runs again and names the failure"
  ;;
msi-on-quit)
  # Handed over: the waiter holds the verified package and waits for the quit; 1.0.0 runs on.
  deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && ! pgrep -f 'solvane-installer-waiter\.exe' >/dev/null; do sleep 1; done
  pgrep -f 'solvane-installer-waiter\.exe' >/dev/null || { echo "Install on Quit started no waiter" >&2; show_screen failure; exit 1; }
  sleep 3
  [ "$(running_versions)" = 1.0.0 ] && [ "$(record)" = 1.0.0 ] ||
    { echo "Install on Quit did not leave 1.0.0 running (running: $(running_versions | tr '\n' ' '), record $(record))" >&2; exit 1; }
  # (The waiter's own command line names msiexec and the package too.)
  ! pgrep -af 'msiexec.*update\.msi' | grep -v 'solvane-installer-waiter' | grep -q . ||
    { echo "msiexec runs the update before the quit" >&2; exit 1; }
  end_program
  deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && pgrep -f 'solvane-installer-waiter\.exe' >/dev/null; do sleep 1; done
  [ "$(record)" = 1.2.0 ] ||
    { echo "msiexec did not install 1.2.0 after the quit: the record names $(record)" >&2
      cat "$installed"/.update-installer-*/installer.log >&2 2>/dev/null | tail -n 30 || true; exit 1; }
  sleep 3
  [ -z "$(running_versions)" ] || { echo "the program was started again after a quit (running: $(running_versions | tr '\n' ' '))" >&2; exit 1; }
  start_program
  read_until "Software Update" next-start "is the newest version" 180 ||
    { echo "the next start does not say it is the newest version; it reads:" >&2; cat "$WORK/next-start.txt" >&2 || true
      show_screen failure; exit 1; }
  grep -qF "Solvane Demo 1.2.0 is the newest version available" "$WORK/next-start.txt" ||
    { echo "the next start is not 1.2.0; it reads:" >&2; cat "$WORK/next-start.txt" >&2; exit 1; }
  [ "$(running_versions)" = 1.2.0 ] || { echo "1.2.0 does not run at the next start (running: $(running_versions | tr '\n' ' '))" >&2; exit 1; }
  end_program
  echo "Install on Quit: 1.0.0 ran on, msiexec installed 1.2.0 after the quit, nothing restarted, the next start runs 1.2.0"
  ;;
per-machine)
  read_until "Software Update" refusal "administrator" 300 ||
    { echo "the dialog does not refuse the per-machine package; it reads:" >&2; cat "$WORK/refusal.txt" >&2 || true; exit 1; }
  tr '\n' ' ' <"$WORK/refusal.txt"; echo
  grep -qi "download" "$WORK/refusal.txt" || { echo "the dialog offers no download page" >&2; exit 1; }
  [ "$(running_versions)" = 1.0.0 ] || { echo "1.0.0 does not run on (running: $(running_versions | tr '\n' ' '))" >&2; exit 1; }
  ! pgrep -f 'solvane-installer-waiter\.exe|msiexec' >/dev/null ||
    { echo "an installer runs for the per-machine package" >&2; exit 1; }
  ! ls "$installed"/.update-installer-*/installer.log >/dev/null 2>&1 || { echo "msiexec ran the per-machine package" >&2; exit 1; }
  end_program
  echo "the per-machine MSI was not run; the dialog offers its download page"
  echo "not shown under Wine: the UAC prompt such a package raises on Windows"
  ;;
esac
echo "not shown under Wine: Windows' installer detection (the waiter's asInvoker manifest keeps it unelevated)"
