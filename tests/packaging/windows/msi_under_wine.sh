#!/usr/bin/env bash
# A Windows user's first install, under Wine: the MSI that windows-packages made installed with
# msiexec /qn into a fresh prefix of the test's own; the installed program, started through its
# launcher under Xvfb, shows its page (read back by OCR: its title, label and count, and the count
# after a click on "+"); it checks the feed that nginx serves on loopback, signed with the
# publisher's tool, and its dialog offers 1.1.0; msiexec /x then removes the folder, the Start-menu
# shortcut and the entry in the installed programs, and leaves the settings the program wrote.
# Exit 77: a tool to read the windows with is missing.
#   msi_under_wine.sh PACKAGES WORK RELEASE_TOOL PORT
set -euo pipefail
packages=$1 WORK=$2 RELEASE_TOOL=$3 PORT=$4
source "$(dirname "$0")/wine_desktop.sh"
msi=$packages/packages/solvane-demo-1.0.0-windows-x64.msi
cp "$packages/packages/solvane-demo-1.1.0-windows-x64.tar.xz" "$WORK/dist/"
sign_feed "$WORK/dist/solvane-demo-1.1.0-windows-x64.tar.xz" 1.1.0 "$packages/release.key"

install_msi "$msi"
[ -f "$installed/solvane-demo.exe" ] && [ "$(tr -d '\r\n' <"$installed/solvane-current")" = 1.0.0 ] &&
  [ -f "$installed/1.0.0/solvane-demo.exe" ] && [ -f "$installed/1.0.0/solvane-manifest.json" ] ||
  { echo "the launcher layout is not installed under %LOCALAPPDATA%\\Programs\\Solvane Demo:" >&2; ls -R "$installed" >&2 || true; exit 1; }
[ -f "$shortcut" ] || { echo "no Start-menu shortcut" >&2; exit 1; }
timeout 60 "$wine" uninstaller --list 2>/dev/null | tr -d "\r" | grep -q "|Solvane Demo$" ||
  { echo "Solvane Demo is not among the installed programs" >&2; exit 1; }
echo "installed per user: $installed"

start_program
# The dialog shows "Checking for updates..." first; a slow machine takes a while to reach the offer.
read_until "Software Update" dialog "Remind Me Later" 180 ||
  { echo "no update offer within three minutes; the dialog reads:" >&2; cat "$WORK/dialog.txt" >&2 || true; exit 1; }
# The dialog is modal to the page while it offers: answered, it leaves the page alone.
click_text "Software Update" "Remind Me Later" dialog
for _ in $(seq 50); do [ -z "$(xdotool search --onlyvisible --name '^Software Update$')" ] && break; sleep 0.2; done
sleep 1
read_window "Solvane Demo" page
page=$(xdotool search --onlyvisible --name '^Solvane Demo$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$page")"
# The "+" button: 56 pixels, 16 from the page's right and bottom edges.
xdotool mousemove --window "$page" $((WIDTH - 44)) $((HEIGHT - 44)) click 1
sleep 1
read_window "Solvane Demo" page-after-click
end_program
echo "nginx served:"; cat "$WORK/nginx/access.log"

failures=0
expect() { # FILE TEXT
  grep -qF "$2" "$WORK/$1.txt" || { echo "the $1 window does not show \"$2\"; it reads:" >&2; cat "$WORK/$1.txt" >&2; failures=$((failures + 1)); }
}
expect page "Solvane Demo Home Page"
expect page "versao nova hoje:"
grep -qxE '0' "$WORK/page.txt" || { echo "the page shows no count of 0" >&2; failures=$((failures + 1)); }
grep -qxE '1' "$WORK/page-after-click.txt" || { echo "one click did not make the count 1" >&2; failures=$((failures + 1)); }
expect dialog "1.1.0"
grep -q "GET /dist/appcast.xml HTTP/1.1\" 200" "$WORK/nginx/access.log" ||
  { echo "the program did not fetch the feed over https" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1

# The uninstall removes what the MSI installed and leaves the settings the program wrote.
timeout 300 "$wine" msiexec /x "$(windows_path "$msi")" /qn || { echo "msiexec /x failed" >&2; exit 1; }
[ ! -e "$installed" ] || { echo "the uninstall left $installed:" >&2; find "$installed" >&2; exit 1; }
[ ! -e "$shortcut" ] || { echo "the uninstall left the Start-menu shortcut" >&2; exit 1; }
! timeout 60 "$wine" uninstaller --list 2>/dev/null | tr -d "\r" | grep -q "|Solvane Demo$" ||
  { echo "Solvane Demo is still among the installed programs" >&2; exit 1; }
timeout 60 "$wine" reg query 'HKCU\Software\Solvane\Solvane Demo' /s >/dev/null 2>&1 ||
  { echo "the uninstall removed the settings the program wrote (HKCU\\Software\\Solvane\\Solvane Demo)" >&2; exit 1; }
echo "installed, shown, offered 1.1.0 over https and uninstalled under Wine"
echo "not shown under Wine: Direct3D 11 drawing, the Restart Manager closing a running program, UAC, SmartScreen and Authenticode trust"
