#!/usr/bin/env bash
# The bundle, in the Debian 12 desktop base without Qt, checks an https feed that nginx serves on
# loopback and installs the update it offers (automatic updates on; the session then ends with
# SIGTERM). The server's certificate comes from an authority the test makes, which the Debian
# trusts only through its own store: ca-certificates, with the authority added by
# update-ca-certificates, as a machine trusts a real one.
#   bundle_update_over_https.sh BUILD_DIR TLS_PROGRAM NEXT_PROGRAM RELEASE_TOOL KEY NEXT_VERSION PORT
set -euo pipefail
build=$(cd "$1" && pwd)
tls_program=$2 next_program=$3 release_tool=$4 key=$5 next_version=$6 port=$7
root=$build/debian-desktop-base-bookworm
"$(dirname "$0")/debian_desktop_base.sh" bookworm "$root"
work=$build/https-update
rm -rf "$work"
mkdir -p "$work/dist" "$work/nginx/temp"

# The authority and the server's certificate.
source "$(dirname "$0")/test_authority.sh"
make_test_authority "$work"

# The Debian's own store, and the authority in it.
if ! chroot "$root" dpkg-query -W -f='${Status}' ca-certificates 2>/dev/null | grep -q "install ok installed"; then
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ca-certificates >/dev/null
fi
cp "$work/authority.crt" "$root/usr/local/share/ca-certificates/solvane-test-authority.crt"
chroot "$root" update-ca-certificates >/dev/null
trap 'rm -f "$root/usr/local/share/ca-certificates/solvane-test-authority.crt"; chroot "$root" update-ca-certificates --fresh >/dev/null' EXIT

# The installed bundle, its program the one that checks this server.
installed=$root/opt/solvane-demo
rm -rf "$installed" "$root"/opt/.solvane-demo.update-*
cmake --install "$build" --prefix "$installed" >/dev/null
rpath=$(patchelf --print-rpath "$installed/solvane-demo")
install -m 0755 "$tls_program" "$installed/solvane-demo"
patchelf --force-rpath --set-rpath "$rpath" "$installed/solvane-demo"

# The update: the same folder with the next program and its version, signed with the key the
# program trusts.
stage=$work/next
cp -a "$installed" "$stage"
install -m 0755 "$next_program" "$stage/solvane-demo"
patchelf --force-rpath --set-rpath "$rpath" "$stage/solvane-demo"
sed -i -E "s/\"version\": *\"[^\"]*\"/\"version\": \"$next_version\"/" "$stage/solvane-manifest.json"
archive=solvane-demo-$next_version-linux.tar.xz
(cd "$stage" && tar -cJf "$work/dist/$archive" --owner=0 --group=0 $(ls -A))
"$release_tool" appcast --private-key "$key" --appcast "$work/dist/appcast.xml" --release-version "$next_version" \
  --url "https://127.0.0.1:$port/dist/$archive" "$work/dist/$archive" >/dev/null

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
# Bounded: nginx is gone after ten minutes whatever happens here.
timeout 600 /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx=$!
trap 'kill $nginx 2>/dev/null; rm -f "$root/usr/local/share/ca-certificates/solvane-test-authority.crt"; chroot "$root" update-ca-certificates --fresh >/dev/null' EXIT
for _ in $(seq 50); do curl -fsS --cacert "$work/authority.crt" -o /dev/null "https://127.0.0.1:$port/dist/appcast.xml" && break; sleep 0.1; done

# Automatic updates on, as a person who said so once.
config=$root/tmp/.config/Solvane
mkdir -p "$config"
printf '[updates]\nautomatic=true\n' >"$config/Solvane Demo.conf"
mkdir -p "$root/tmp/.X11-unix"

# The program inside the Debian, in a mount namespace of its own (so /proc, which the loader
# needs for $ORIGIN, and the X socket are mounted there and go with it).
cat >"$work/launch.sh" <<LAUNCH
#!/bin/sh
exec unshare --mount --fork sh -c 'mount -t proc proc "$root/proc" &&
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
  exec chroot "$root" env DISPLAY="\$DISPLAY" QT_QPA_PLATFORM=xcb HOME=/tmp /opt/solvane-demo/solvane-demo'
LAUNCH
# In a display of its own: started, the update staged quietly (its folder kept beside the
# application's), then the session ends it with SIGTERM.
cat >"$work/session.sh" <<SESSION
#!/bin/bash
sh "$work/launch.sh" & launcher=\$!
kept="$root/opt/.solvane-demo.update-*/.solvane-update-kept"
for _ in \$(seq 600); do
  compgen -G "\$kept" >/dev/null && break
  sleep 0.1
done
program=\$(pgrep -f -n "^/opt/solvane-demo/solvane-demo") || { echo "the application is not running" >&2; exit 1; }
compgen -G "\$kept" >/dev/null || { echo "no update was staged within a minute" >&2; kill \$program; exit 1; }
kill -TERM \$program
wait \$launcher || true
SESSION
xvfb-run -a -s "-screen 0 1280x900x24 -ac" bash "$work/session.sh"
echo "nginx served:"; cat "$work/nginx/access.log"
grep -q "\"version\": *\"$next_version\"" "$installed/solvane-manifest.json" ||
  { echo "the Debian's bundle was not updated to $next_version" >&2; exit 1; }
cmp -s "$installed/solvane-demo" "$stage/solvane-demo" || { echo "the installed program is not the update's" >&2; exit 1; }
echo "updated to $next_version over https"
