#!/usr/bin/env bash
# An update of the version the MSI installed, under Wine: 1.0.0 from the MSI that windows-packages
# made, offered 1.1.0 (its update archive) in a feed that nginx serves on loopback; the person
# presses Install Update. CASE is what the feed serves:
#   full            the archive, signed with the key the program trusts: 1.1.0 runs afterwards
#                   (its window shows, its process runs from the 1.1.0 folder, the record names it),
#                   and once 1.0.0 no longer runs, its folder goes at the next start
#   delta           the same, with a delta from 1.0.0 that the publisher's tool made from the two
#                   Windows archives: the same outcome, and the server was asked for the delta, never
#                   for the archive
#   damaged         the archive changed after it was signed: 1.0.0 still runs, the dialog says why
#   wrongly-signed  the feed and the archive signed with a key the program does not trust: the same
# Exit 77: a tool to read the windows with is missing.
#   update_under_wine.sh PACKAGES WORK RELEASE_TOOL PORT CASE
set -euo pipefail
packages=$1 WORK=$2 RELEASE_TOOL=$3 PORT=$4 case=$5
source "$(dirname "$0")/wine_desktop.sh"
archive=$WORK/dist/solvane-demo-1.1.0-windows-x64.tar.xz
cp "$packages/packages/solvane-demo-1.1.0-windows-x64.tar.xz" "$archive"
case $case in
full) sign_feed "$archive" 1.1.0 "$packages/release.key" ;;
delta)
  delta=$WORK/dist/solvane-demo-1.0.0-to-1.1.0-windows-x64.delta
  "$RELEASE_TOOL" delta --from "$packages/packages/solvane-demo-1.0.0-windows-x64.tar.xz" --to "$archive" \
    --output "$delta"
  sign_feed "$archive" 1.1.0 "$packages/release.key" --delta "$delta"
  ;;
damaged)
  sign_feed "$archive" 1.1.0 "$packages/release.key"
  # One byte in the middle, the size unchanged.
  middle=$(($(stat -c %s "$archive") / 2))
  printf '\x5a' | dd of="$archive" bs=1 seek="$middle" conv=notrunc status=none
  ;;
wrongly-signed)
  "$RELEASE_TOOL" keygen --private-key "$WORK/other.key" >/dev/null 2>&1
  sign_feed "$archive" 1.1.0 "$WORK/other.key"
  ;;
*)
  echo "unknown case $case" >&2
  exit 2
  ;;
esac

install_msi "$packages/packages/solvane-demo-1.0.0-windows-x64.msi"
record() { tr -d '\r\n' <"$installed/solvane-current"; }
start_program

if [ "$case" = full ] || [ "$case" = delta ]; then
  read_until "Software Update" offer "Install Update" ||
    { echo "no offer of 1.1.0 within two minutes; the dialog reads:" >&2; cat "$WORK/offer.txt" >&2 || true; exit 1; }
  grep -qF 1.1.0 "$WORK/offer.txt" || { echo "the dialog offers no 1.1.0:" >&2; cat "$WORK/offer.txt" >&2; exit 1; }
  click_text "Software Update" "Install Update" offer
  # Installed, 1.0.0 ends and the new version starts in its place.
  deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ] && [ "$(running_versions)" != 1.1.0 ]; do sleep 1; done
  [ "$(running_versions)" = 1.1.0 ] ||
    { echo "1.1.0 does not run in place of 1.0.0 after Install Update (running: $(running_versions | tr '\n' ' '))" >&2
      cat "$WORK/program.log" >&2; exit 1; }
  [ "$(record)" = 1.1.0 ] || { echo "the record names $(record), not 1.1.0" >&2; exit 1; }
  # The relaunched program says what it is: 1.1.0, the newest.
  read_until "Software Update" relaunched "is the newest version" 120 ||
    { echo "the relaunched program does not say it is the newest version; it reads:" >&2
      cat "$WORK/relaunched.txt" >&2 || true; show_screen failure; exit 1; }
  grep -qF "Solvane Demo 1.1.0 is the newest version available" "$WORK/relaunched.txt" ||
    { echo "the relaunched program is not 1.1.0; it reads:" >&2; cat "$WORK/relaunched.txt" >&2; exit 1; }
  # Its one button, OK, at the dialog's bottom right (white on the filled button, which OCR misses).
  dialog=$(xdotool search --onlyvisible --name '^Software Update$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH - 58)) $((HEIGHT - 44)) click 1
  # A press on "+" (56 pixels, 16 from the page's right and bottom edges): the new version's page answers.
  page=$(wait_for_window "Solvane Demo")
  for _ in $(seq 50); do [ -z "$(xdotool search --onlyvisible --name '^Software Update$')" ] && break; sleep 0.2; done
  eval "$(xdotool getwindowgeometry --shell "$page")"
  xdotool mousemove --window "$page" $((WIDTH - 44)) $((HEIGHT - 44)) click 1
  read_until "Solvane Demo" page "versao nova hoje:" 60 && grep -qxE '1' "$WORK/page.txt" ||
    { echo "the page of 1.1.0 does not show a count of 1 after a press on \"+\"; it reads:" >&2
      cat "$WORK/page.txt" >&2; show_screen failure; exit 1; }
  echo "1.1.0 runs: $(running_versions), the record names $(record)"
  if [ "$case" = delta ]; then
    # What the install downloaded: the delta, and not the archive it spares.
    fetched() { grep -E "\"GET /dist/$1 HTTP/[0-9.]+\" 20[06] " "$WORK/nginx/access.log"; }
    fetched "$(basename "$delta")" >/dev/null ||
      { echo "the delta was not downloaded; the server's log:" >&2; cat "$WORK/nginx/access.log" >&2; exit 1; }
    ! grep -qF "/dist/$(basename "$archive")" "$WORK/nginx/access.log" ||
      { echo "the full archive was downloaded, so the delta did not serve; the server's log:" >&2
        cat "$WORK/nginx/access.log" >&2; exit 1; }
    echo "the install downloaded the delta ($(stat -c %s "$delta") bytes), not the archive ($(stat -c %s "$archive") bytes)"
  fi
  # Once 1.0.0 no longer runs, the next start removes its folder.
  end_program
  start_program
  deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ] && [ -e "$installed/1.0.0" ]; do sleep 1; done
  [ ! -e "$installed/1.0.0" ] || { echo "the unused 1.0.0 folder stays after 1.1.0 started again" >&2; ls "$installed" >&2; exit 1; }
  [ "$(running_versions)" = 1.1.0 ] || { echo "1.1.0 does not run after its second start" >&2; exit 1; }
  end_program
  echo "Install Update replaced 1.0.0 by 1.1.0 (through the $case path) and relaunched it; the unused 1.0.0 folder went"
  exit 0
fi

# A release the program must refuse: the offer (or the check) says why, and 1.0.0 runs on.
case $case in
damaged)
  read_until "Software Update" offer "Install Update" ||
    { echo "no offer of 1.1.0 within two minutes; the dialog reads:" >&2; cat "$WORK/offer.txt" >&2 || true; exit 1; }
  click_text "Software Update" "Install Update" offer
  why="could not be verified"
  ;;
wrongly-signed) why="not signed by this application" ;;
esac
read_until "Software Update" refusal "$why" 300 ||
  { echo "the dialog does not say \"$why\"; it reads:" >&2; cat "$WORK/refusal.txt" >&2 || true; exit 1; }
tr '\n' ' ' <"$WORK/refusal.txt"; echo
[ "$(running_versions)" = 1.0.0 ] || { echo "1.0.0 does not run on (running: $(running_versions | tr '\n' ' '))" >&2; exit 1; }
[ "$(record)" = 1.0.0 ] || { echo "the record names $(record), not 1.0.0" >&2; exit 1; }
[ "$(ls "$installed")" = "$(printf '1.0.0\nsolvane-current\nsolvane-demo.exe')" ] ||
  { echo "the refused release left files in the application's folder:" >&2; ls -A "$installed" >&2; exit 1; }
end_program
echo "the $case release was refused and 1.0.0 runs on"
