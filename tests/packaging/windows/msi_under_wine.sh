#!/usr/bin/env bash
# A Windows user's first install, under Wine: the MSI of the installed folder (its program the one
# that checks the https feed of this test) installed with msiexec /qn into a fresh prefix of the
# test's own; the installed program started under Xvfb shows its page (read back by OCR off the
# X display: its title, label and count, and the count after a click on "+"); it checks the feed
# that nginx serves on loopback with a certificate of the test's authority, which the prefix trusts
# in the user's Root store as Windows would, and its dialog offers 1.1.0; msiexec /x then removes
# the folder, the Start-menu shortcut and the entry in the installed programs, and leaves the
# settings the program wrote. Exit 77: a tool to read the window with is missing.
#   msi_under_wine.sh BUILD_DIR WORK PROGRAM RUNNER RELEASE_TOOL KEY PORT MAKE_MSI MSI_ARGUMENTS...
set -euo pipefail
build=$1 work=$2 program=$3 runner=$4 release_tool=$5 key=$6 port=$7 make_msi=$8
shift 8
msi_arguments=("$@")
wine=/usr/lib/wine/wine64
for tool in xvfb-run xdotool xwininfo import convert tesseract nginx wixl; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
    { echo "skipped: $tool is missing (scripts/install-deps installs it); nothing was shown under Wine"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/dist" "$work/nginx/temp"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The prefix says Windows 10, which Qt 6 requires.
timeout 120 "$wine" winecfg /v win10 >/dev/null 2>&1
cleanup() {
  [ -z "${nginx:-}" ] || kill "$nginx" 2>/dev/null || true
  WINEPREFIX=$work/prefix timeout 30 wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# The folder as the build installs it, with the test's program, and its MSI.
folder=$work/folder
cmake --install "$build" --prefix "$folder" --strip >/dev/null
install -m 0755 "$program" "$folder/solvane-demo.exe"
version=$(sed -nE 's/.*"version": *"([^"]*)".*/\1/p' "$folder/solvane-manifest.json")
msi=$work/solvane-demo-$version-windows-x64.msi
cmake -DFOLDER="$folder" -DOUTPUT_MSI="$msi" "${msi_arguments[@]}" -P "$make_msi"

# The update 1.1.0, the same folder with that version, in a feed signed with the program's key.
next=$work/next
cp -a "$folder" "$next"
sed -i -E 's/"version": *"[^"]*"/"version": "1.1.0"/' "$next/solvane-manifest.json"
archive=solvane-demo-1.1.0-windows-x64.tar.xz
(cd "$next" && tar -cJf "$work/dist/$archive" --owner=0 --group=0 $(ls -A))
(cd "$work" && "$runner" "$release_tool" appcast --private-key "$(windows_path "$key")" \
  --appcast "$(windows_path "$work/dist/appcast.xml")" --release-version 1.1.0 \
  --url "https://127.0.0.1:$port/dist/$archive" "$(windows_path "$work/dist/$archive")" >/dev/null)

# The server, bounded in time, and its authority trusted in the prefix's user Root store: the
# registry form of a certificate there is its DER as property 32 (CERT_CERT_PROP_ID).
source "$(dirname "$0")/../test_authority.sh"
make_test_authority "$work"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log $work/nginx/access.log;
    client_body_temp_path $work/nginx/temp;
    types { application/xml xml; application/x-xz xz; }
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $work/server.crt;
        ssl_certificate_key $work/server.key;
        root $work;
    }
}
CONF
timeout 600 /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx=$!
for _ in $(seq 50); do curl -fsS --cacert "$work/authority.crt" -o /dev/null "https://127.0.0.1:$port/dist/appcast.xml" && break; sleep 0.1; done
der=$(openssl x509 -in "$work/authority.crt" -outform DER | od -An -v -tx1 | tr -d ' \n')
length=$(printf '%08x' $((${#der} / 2)) | sed -E 's/(..)(..)(..)(..)/\4\3\2\1/')
thumbprint=$(openssl x509 -in "$work/authority.crt" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
timeout 60 "$wine" reg add "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint" \
  /v Blob /t REG_BINARY /d "2000000001000000$length$der" /f >/dev/null

# The first install, quiet, as the user (no administrator rights asked for: per-user MSI).
timeout 300 "$wine" msiexec /i "$(windows_path "$msi")" /qn /l*v "$(windows_path "$work/install.log")" ||
  { echo "msiexec /i failed" >&2; exit 1; }
user_folder=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | grep -v /Public/ | head -1)
installed="$user_folder/Programs/Solvane Demo"
shortcut=$(dirname "$user_folder")/Roaming/Microsoft/Windows/Start\ Menu/Programs/Solvane\ Demo.lnk
[ -f "$installed/solvane-demo.exe" ] && cmp -s "$installed/solvane-demo.exe" "$folder/solvane-demo.exe" ||
  { echo "the program is not installed under %LOCALAPPDATA%\\Programs\\Solvane Demo" >&2; exit 1; }
[ -f "$shortcut" ] || { echo "no Start-menu shortcut" >&2; exit 1; }
timeout 60 "$wine" uninstaller --list 2>/dev/null | grep -q "|Solvane Demo$" ||
  { echo "Solvane Demo is not among the installed programs" >&2; exit 1; }
echo "installed per user: $installed"
user=$(basename "$(dirname "$(dirname "$user_folder")")")
export INSTALLED_PROGRAM="C:\\users\\$user\\AppData\\Local\\Programs\\Solvane Demo\\solvane-demo.exe"

# The installed program in a display of its own, drawn through OpenGL (Wine cannot compile the
# shaders of Qt's default Direct3D 11). Each screenshot is read with tesseract.
cat >"$work/session.sh" <<SESSION
#!/bin/bash
set -euo pipefail
read_window() { # NAME FILE: the window's picture, enlarged for OCR, and its text
  import -window "\$(xdotool search --onlyvisible --name "^\$1\\\$" | head -1)" "$work/\$2.png"
  convert "$work/\$2.png" -resize 300% "$work/\$2-large.png"
  tesseract "$work/\$2-large.png" - 2>/dev/null | tee "$work/\$2.txt"
}
QSG_RHI_BACKEND=opengl "$wine" "\$INSTALLED_PROGRAM" &
timeout 120 xdotool search --sync --onlyvisible --name '^Software Update\$' >/dev/null ||
  { echo "no update dialog within two minutes" >&2; exit 1; }
sleep 2 # its first frame
read_window "Software Update" dialog >/dev/null
# The dialog aside, the page alone.
xdotool windowmove "\$(xdotool search --onlyvisible --name '^Software Update\$' | head -1)" 900 0
sleep 1
read_window "Solvane Demo" page >/dev/null
page=\$(xdotool search --onlyvisible --name '^Solvane Demo\$' | head -1)
eval "\$(xdotool getwindowgeometry --shell "\$page")"
# The "+" button: 56 pixels, 16 from the page's right and bottom edges.
xdotool mousemove --window "\$page" \$((WIDTH - 44)) \$((HEIGHT - 44)) click 1
sleep 1
read_window "Solvane Demo" page-after-click >/dev/null
timeout 60 "$wine" taskkill /im solvane-demo.exe >/dev/null 2>&1 || true
SESSION
timeout 400 xvfb-run -a -s "-screen 0 1600x900x24 -ac" bash "$work/session.sh"
echo "nginx served:"; cat "$work/nginx/access.log"
failures=0
expect() { # FILE TEXT
  grep -qF "$2" "$work/$1.txt" || { echo "the $1 window does not show \"$2\"; it reads:" >&2; cat "$work/$1.txt" >&2; failures=$((failures + 1)); }
}
expect page "Solvane Demo Home Page"
expect page "versao nova hoje:"
grep -qxE '0' "$work/page.txt" || { echo "the page shows no count of 0" >&2; failures=$((failures + 1)); }
grep -qxE '1' "$work/page-after-click.txt" || { echo "one click did not make the count 1" >&2; failures=$((failures + 1)); }
expect dialog "1.1.0"
grep -q "GET /dist/appcast.xml HTTP/1.1\" 200" "$work/nginx/access.log" ||
  { echo "the program did not fetch the feed over https" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1

# The uninstall removes what the MSI installed and leaves the settings the program wrote.
timeout 300 "$wine" msiexec /x "$(windows_path "$msi")" /qn || { echo "msiexec /x failed" >&2; exit 1; }
[ ! -e "$installed" ] || { echo "the uninstall left $installed:" >&2; find "$installed" >&2; exit 1; }
[ ! -e "$shortcut" ] || { echo "the uninstall left the Start-menu shortcut" >&2; exit 1; }
! timeout 60 "$wine" uninstaller --list 2>/dev/null | grep -q "|Solvane Demo$" ||
  { echo "Solvane Demo is still among the installed programs" >&2; exit 1; }
timeout 60 "$wine" reg query 'HKCU\Software\Solvane\Solvane Demo' /s >/dev/null 2>&1 ||
  { echo "the uninstall removed the settings the program wrote (HKCU\\Software\\Solvane\\Solvane Demo)" >&2; exit 1; }
echo "installed, shown, offered 1.1.0 over https and uninstalled under Wine"
echo "not shown under Wine: Direct3D 11 drawing, the Restart Manager closing a running program, UAC, SmartScreen and Authenticode trust"
