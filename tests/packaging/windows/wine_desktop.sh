# Sourced by the tests that install the Windows packages under Wine: a fresh prefix of the test's
# own, an https feed that nginx serves on loopback with a certificate of the test's authority
# (trusted in the prefix's user Root store, as Windows keeps it), the MSI installed per user, and
# reading the installed program's windows off an X display (tesseract).
#   WORK     the test's folder (made afresh)     PORT   the feed's port on 127.0.0.1
# Exits 77 when a tool the windows are read with is missing.
wine=/usr/lib/wine/wine64
for tool in xvfb-run xdotool xwininfo import convert tesseract nginx; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
    { echo "skipped: $tool is missing (scripts/install-deps installs it); nothing was shown under Wine"; exit 77; }
done
rm -rf "$WORK"
mkdir -p "$WORK/dist" "$WORK/nginx/temp"
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

stop_test_servers() {
  [ -z "${nginx:-}" ] || kill "$nginx" 2>/dev/null || true
  [ -z "${display_session:-}" ] || kill "$display_session" 2>/dev/null || true
  timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap stop_test_servers EXIT

# The X display of the test, a server of its own, before Wine starts anything: the prefix's first
# process chooses the display its session draws on. The program draws through OpenGL (Wine cannot
# compile the shaders of Qt's default Direct3D 11).
start_display() {
  local ready=$WORK/display-ready
  rm -f "$ready"
  timeout 900 xvfb-run -a -s "-screen 0 1600x900x24 -ac" \
    sh -c 'echo "$DISPLAY" >"$1"; exec sleep 900' display "$ready" &
  display_session=$!
  for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
  [ -s "$ready" ] || { echo "no X display" >&2; exit 1; }
  export DISPLAY
  DISPLAY=$(cat "$ready")
  export QSG_RHI_BACKEND=opengl
}

start_display

# The prefix says Windows 10, which Qt 6 requires.
timeout 120 "$wine" winecfg /v win10 >/dev/null 2>&1

# The feed's server, bounded in time, its authority trusted by the prefix: the registry form of a
# certificate in a store is its DER as property 32 (CERT_CERT_PROP_ID).
source "$(dirname "${BASH_SOURCE[0]}")/../test_authority.sh"
make_test_authority "$WORK" rsa
cat >"$WORK/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log $WORK/nginx/access.log;
    client_body_temp_path $WORK/nginx/temp;
    types { application/xml xml; application/x-xz xz; }
    server {
        listen 127.0.0.1:$PORT ssl;
        ssl_certificate $WORK/server.crt;
        ssl_certificate_key $WORK/server.key;
        root $WORK;
    }
}
CONF
timeout 900 /usr/sbin/nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/error.log" &
nginx=$!
for _ in $(seq 50); do
  [ "$(curl -s --cacert "$WORK/authority.crt" -o /dev/null -w '%{http_code}' "https://127.0.0.1:$PORT/")" != 000 ] && break
  sleep 0.1
done
der=$(openssl x509 -in "$WORK/authority.crt" -outform DER | od -An -v -tx1 | tr -d ' \n')
length=$(printf '%08x' $((${#der} / 2)) | sed -E 's/(..)(..)(..)(..)/\4\3\2\1/')
thumbprint=$(openssl x509 -in "$WORK/authority.crt" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
timeout 60 "$wine" reg add "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint" \
  /v Blob /t REG_BINARY /d "2000000001000000$length$der" /f >/dev/null

# install_msi MSI: the first install, quiet, as the user; sets installed (the Linux path of the
# application's folder), shortcut and installed_program (the launcher's Windows path).
install_msi() {
  timeout 300 "$wine" msiexec /i "$(windows_path "$1")" /qn /l*v "$(windows_path "$WORK/install.log")" ||
    { echo "msiexec /i failed (log: $WORK/install.log)" >&2; exit 1; }
  local local_appdata user
  local_appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | grep -v /Public/ | head -1)
  installed="$local_appdata/Programs/Solvane Demo"
  shortcut="$(dirname "$local_appdata")/Roaming/Microsoft/Windows/Start Menu/Programs/Solvane Demo.lnk"
  user=$(basename "$(dirname "$(dirname "$local_appdata")")")
  installed_program="C:\\users\\$user\\AppData\\Local\\Programs\\Solvane Demo\\solvane-demo.exe"
}

# sign_feed ARCHIVE VERSION KEY [OPTION...]: ARCHIVE (in dist/) published as VERSION for Windows,
# signed with KEY; the options go to appcast (--delta FILE, say).
sign_feed() {
  "$RELEASE_TOOL" appcast --private-key "$3" --appcast "$WORK/dist/appcast.xml" --release-version "$2" --os windows \
    --url "https://127.0.0.1:$PORT/dist/$(basename "$1")" "${@:4}" "$1" >/dev/null
}

# start_program: the launcher at the fixed path, as the Start-menu shortcut starts it.
start_program() {
  timeout 60 "$wine" "$installed_program" >>"$WORK/program.log" 2>&1 ||
    { echo "the launcher started nothing (exit $?)" >&2; exit 1; }
}

# show_screen NAME: the screen in NAME.png and the shown windows, for a failure's report.
show_screen() {
  import -window root "$WORK/$1.png" 2>/dev/null || true
  echo "shown windows (screen in $WORK/$1.png):" >&2
  local window
  for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "  \"$(xdotool getwindowname "$window")\" $(xdotool getwindowgeometry "$window" | tr '\n' ' ')" >&2
  done
}

# wait_for_window NAME [SECONDS]: the window's id once it shows, or empty (and the screen then in
# screen-without-NAME.png).
wait_for_window() {
  local window
  window=$(timeout "${2:-120}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
  [ -n "$window" ] || import -window root "$WORK/screen-without-${1// /-}.png" 2>/dev/null || true
  printf '%s\n' "$window"
}

# read_window NAME FILE: the window's picture in FILE.png and its text in FILE.txt (and each word
# with its place in FILE.tsv), read enlarged and in black and white: tesseract misses dark text on
# the tinted bars of Material 3.
read_window() {
  local window
  window=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
  import -window "$window" "$WORK/$2.png"
  convert "$WORK/$2.png" -resize 300% -colorspace Gray -threshold 75% "$WORK/$2-large.png"
  tesseract "$WORK/$2-large.png" "$WORK/$2" >/dev/null 2>&1
  tesseract "$WORK/$2-large.png" "$WORK/$2" tsv >/dev/null 2>&1
}

# read_until NAME FILE TEXT [SECONDS]: reads the window until it shows TEXT (true), or the time is up.
read_until() {
  local deadline=$((SECONDS + ${4:-120}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; then
      read_window "$1" "$2" 2>/dev/null || true
      grep -qF "$3" "$WORK/$2.txt" 2>/dev/null && return 0
    fi
    sleep 1
  done
  return 1
}

# click_text NAME TEXT FILE: clicks the middle of the first words that read TEXT on one line (of the
# last read_window NAME FILE).
click_text() {
  local window place
  window=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
  place=$(awk -F'\t' -v text="$2" '
    $1 == 5 { key = $3 " " $4 " " $5; n[key]++; word[key, n[key]] = $12; box[key, n[key]] = $7 " " $8 " " $9 " " $10
              if (!(key in seen)) { seen[key] = 1; order[++lines] = key } }
    END {
      count = split(text, wanted, " ")
      for (l = 1; l <= lines; l++) {
        key = order[l]
        for (i = 1; i + count - 1 <= n[key]; i++) {
          for (j = 1; j <= count && word[key, i + j - 1] == wanted[j]; j++) {}
          if (j <= count) continue
          split(box[key, i], first, " "); split(box[key, i + count - 1], last, " ")
          print int((first[1] + last[1] + last[3]) / 6), int((first[2] + first[4] / 2) / 3)
          exit
        }
      }
    }' "$WORK/$3.tsv")
  [ -n "$place" ] || { echo "the $1 window shows no \"$2\" to click; it reads:" >&2; cat "$WORK/$3.txt" >&2; exit 1; }
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $place click 1
}

# running_versions: the version folders that the running solvane-demo.exe processes were started from.
running_versions() {
  local pid
  for pid in $(pgrep -f 'solvane-demo\.exe' || true); do
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1
  done | sed -nE 's/.*\\Solvane Demo\\([^\\]+)\\solvane-demo\.exe$/\1/p' | sort -u
}

# end_program: asks the program to close (WM_CLOSE) and waits for it.
end_program() {
  timeout 60 "$wine" taskkill /im solvane-demo.exe >/dev/null 2>&1 || true
  for _ in $(seq 100); do [ -z "$(running_versions)" ] && return; sleep 0.2; done
  echo "the program did not end when asked to close" >&2
  exit 1
}
