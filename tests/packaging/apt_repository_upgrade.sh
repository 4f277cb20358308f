#!/usr/bin/env bash
# The demo's .deb, installed with apt into a copy of the Debian desktop base of CODENAME, brings its
# publisher's repository (a deb822 source and its keyring, files dpkg owns). The repository, made by
# solvane-release and served by nginx over https on loopback, then takes it from VERSION to
# NEXT_VERSION with apt-get update and apt-get upgrade, and apt refuses, keeping VERSION, what an
# attacker on the way could serve: a repository signed by another key, one whose Valid-Until has
# passed, and an older InRelease of the same repository replayed. A thief of the repository's key
# who signs a sudo and a newer Debian package into it gets neither offered: the package's pin lets
# its source bring only the program's own package. Before that, the installed program says in its
# update dialog that its updates come through the system's software updates.
#   apt_repository_upgrade.sh BUILD_DIR RELEASE_TOOL PACKAGES CODENAME PORT VERSION NEXT_VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
tool=$2 packages=$3 codename=$4 port=$5 version=$6 next_version=$7
base=$build/debian-desktop-base-$codename
"$(dirname "$0")/debian_desktop_base.sh" "$codename" "$base"
work=$build/apt-upgrade-$codename
rm -rf "$work"
mkdir -p "$work/site" "$work/snapshots" "$work/nginx/temp"
fail() {
  echo "apt upgrade ($codename): $*" >&2
  exit 1
}

# The authority and the server's certificate, trusted by apt in the copy alone.
source "$(dirname "$0")/test_authority.sh"
make_test_authority "$work"

# Installed with apt from the .deb, its dependencies from Debian (their downloads kept between runs).
root=$work/debian
cp -a --reflink=auto "$base" "$root"
archives=$build/apt-archives-$codename
mkdir -p "$archives"
cp "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
deb=solvane-demo_${version}_amd64.deb
cp "$packages/debs/$deb" "$root/tmp/"
in_debian() { timeout 600 chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
install_first() { in_debian apt-get install -y -q --no-install-recommends "/tmp/$deb" >"$work/install.log" 2>&1; }
install_first || { in_debian apt-get update -q >/dev/null && install_first; } ||
  { tail -20 "$work/install.log"; fail "apt could not install $deb"; }
cp -n "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true
installed() { in_debian dpkg-query -W -f='${Version}' solvane-demo; }
[ "$(installed)" = "$version" ] || fail "$deb is not installed"

# What the package brought: the source names the keyring, and dpkg owns both and the program's
# folder (so the program says its updates come through the system's package manager).
source_file=$root/etc/apt/sources.list.d/solvane-demo.sources
cat "$source_file"
grep -qx "Signed-By: /usr/share/keyrings/solvane-demo-archive-keyring.gpg" "$source_file" || fail "the source names no keyring"
grep -qx "URIs: https://127.0.0.1:$port/apt/" "$source_file" || fail "the source names another repository"
grep -qx 'Pin: origin "127.0.0.1"' "$root/etc/apt/preferences.d/solvane-demo.pref" || fail "the pin names another host"
for owned in /etc/apt/sources.list.d/solvane-demo.sources /usr/share/keyrings/solvane-demo-archive-keyring.gpg \
  /etc/apt/preferences.d/solvane-demo.pref /opt/solvane-demo; do
  in_debian dpkg-query --search "$owned" >/dev/null || fail "dpkg does not own $owned"
done
# The program itself, on this release's desktop: its update server (the address apt_packages.sh builds
# the packages with) offers a newer version, and the dialog, read on the real AT-SPI bus, sends the
# person to the system's software updates and offers no download. The chroot sees the host's /tmp,
# where the X server's, the session bus's and the accessibility bus's sockets are.
feed_site=$work/feed-site
mkdir -p "$feed_site/dist"
cat >"$feed_site/dist/appcast.xml" <<FEED
<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:upd="urn:solvane:update">
  <channel>
    <title>Solvane Demo</title>
    <item>
      <title>Version 9.0.0</title>
      <pubDate>$(date -u -R)</pubDate>
      <upd:version>9.0.0</upd:version>
      <enclosure url="http://127.0.0.1:8765/dist/solvane-demo-9.0.0-linux.tar.xz" length="1000" type="application/x-xz"/>
    </item>
  </channel>
</rss>
FEED
timeout 120 /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$feed_site" 8765 >"$work/feed-server.log" 2>&1 &
feed_server=$!
trap 'kill $feed_server 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -fsS -o /dev/null http://127.0.0.1:8765/dist/appcast.xml 2>/dev/null && break; sleep 0.1; done
session=$(mktemp -d /tmp/solvane-deb-session.XXXXXX)
mkdir -m 0700 "$session/runtime" "$session/home"
launcher=$work/launcher.sh
cat >"$launcher" <<LAUNCH
#!/bin/sh
exec unshare --mount --fork --kill-child sh -c 'mount -t proc proc "$root/proc" && mount --bind /tmp "$root/tmp" &&
  exec chroot "$root" env -i PATH=/usr/bin:/bin DISPLAY="\$DISPLAY" DBUS_SESSION_BUS_ADDRESS="\$DBUS_SESSION_BUS_ADDRESS" \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$session/runtime HOME=$session/home \
    LANG=C.UTF-8 solvane-demo'
LAUNCH
chmod +x "$launcher"
status=0
XDG_RUNTIME_DIR=$session/runtime xvfb-run -a -s "-screen 0 1280x900x24 -ac" dbus-run-session -- \
  /usr/bin/python3 "$(dirname "$0")/deb_update_message.py" "$launcher" || status=$?
kill $feed_server 2>/dev/null || true
rm -rf "$session"
[ "$status" -eq 0 ] || fail "the program from the .deb does not send the person to the system's software updates"
grep -q 'solvane-demo-9.0.0-linux.tar.xz' "$work/feed-server.log" && fail "the program from the .deb downloaded the release"

# From here on apt asks only the loopback server: Debian's own source stays out of the copy.
rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/debian.sources
cp "$work/authority.crt" "$root/etc/apt/solvane-test-authority.crt"
printf 'Acquire::https::CaInfo "/etc/apt/solvane-test-authority.crt";\nAcquire::Retries "0";\nAcquire::https::Timeout "20";\n' \
  >"$root/etc/apt/apt.conf.d/99solvane-test"

# The repository's states, made with the publisher's tool (one second apart, the Date's unit).
publisher=$packages/publisher stranger=$packages/stranger
older=$packages/debs/$deb newer=$packages/debs/solvane-demo_${next_version}_amd64.deb
publish() { "$tool" apt publish --origin "Solvane" "$@" >/dev/null; }
publish --gpg-home "$stranger" --repository "$work/snapshots/stranger" "$older" "$newer"
publish --gpg-home "$publisher" --repository "$work/snapshots/replayed" "$older" "$newer"
# Expired: the same index, its Release dated a month back and valid for a week then, signed with the
# publisher's own key (as a copy frozen a month ago would be).
cp -a "$work/snapshots/replayed" "$work/snapshots/expired"
expired=$work/snapshots/expired
sed -i -e "s/^Date: .*/Date: $(date -u -R -d '-30 days')/" -e "s/^Valid-Until: .*/Valid-Until: $(date -u -R -d '-23 days')/" \
  "$expired/Release"
rm -f "$expired/InRelease" "$expired/Release.gpg"
fingerprint=$(cat "$packages/publisher.fingerprint")
gpg --homedir "$publisher" --batch --no-tty --pinentry-mode loopback --local-user "$fingerprint!" --digest-algo SHA512 \
  --clearsign --output "$expired/InRelease" "$expired/Release" 2>/dev/null
gpg --homedir "$publisher" --batch --no-tty --pinentry-mode loopback --local-user "$fingerprint!" --digest-algo SHA512 \
  --armor --detach-sign --output "$expired/Release.gpg" "$expired/Release" 2>/dev/null
gpgconf --homedir "$publisher" --kill gpg-agent
sleep 1
# The version after it withdrawn: a newer Release without it.
publish --gpg-home "$publisher" --repository "$work/snapshots/withdrawn" "$older"
sleep 1
# And the repository the publisher keeps: the next version, its Release refreshed.
cp -a "$work/snapshots/replayed" "$work/snapshots/refreshed"
"$tool" apt refresh --gpg-home "$publisher" --repository "$work/snapshots/refreshed" --origin "Solvane" >/dev/null
sleep 1
# A thief with a copy of the key: the same repository, and beside it a sudo and a newer build of a
# package the machine has from Debian (tiny real packages). The Release keeps its Origin and Label,
# whose change apt refuses.
debian_package=fonts-dejavu-core
debian_version=$(in_debian dpkg-query -W -f='${Version}' "$debian_package")
for stolen in "sudo 2:99.0" "$debian_package 99.0"; do
  read -r name stolen_version <<<"$stolen"
  mkdir -p "$work/stolen-$name/DEBIAN"
  printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: Thief <thief@else.invalid>\nDescription: not %s\n stand-in\n' \
    "$name" "$stolen_version" "$name" >"$work/stolen-$name/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$work/stolen-$name" "$work/${name}_${stolen_version#*:}_all.deb" >/dev/null
done
cp -a "$work/snapshots/refreshed" "$work/snapshots/stolen"
publish --gpg-home "$publisher" --repository "$work/snapshots/stolen" \
  "$work/sudo_99.0_all.deb" "$work/${debian_package}_99.0_all.deb" >/dev/null
grep '^Date:\|^Valid-Until:' "$work/snapshots"/*/Release

cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log $work/nginx/access.log;
    client_body_temp_path $work/nginx/temp;
    types { application/vnd.debian.binary-package deb; }
    default_type text/plain;
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $work/server.crt;
        ssl_certificate_key $work/server.key;
        root $work/site;
    }
}
CONF
serve() { ln -sfn "$work/snapshots/$1" "$work/site/apt.next" && mv -T "$work/site/apt.next" "$work/site/apt"; }
serve withdrawn
# Bounded: nginx is gone after ten minutes whatever happens here.
timeout 600 /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx=$!
trap 'kill $nginx 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -fsS --cacert "$work/authority.crt" -o /dev/null "https://127.0.0.1:$port/apt/InRelease" && break; sleep 0.1; done

# The thief's packages that apt offers (its candidate) or installs, after the upgrade and an
# apt-get install sudo: "none" when it takes neither.
thief_taken() {
  local taken=""
  in_debian apt-get install -y -q sudo >>"$work/upgrade-$snapshot.log" 2>&1 || true
  for package in sudo "$debian_package"; do
    candidate=$(in_debian apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
    now=$(in_debian dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
    case "$candidate $now" in *99.0*) taken="$taken $package (candidate $candidate, installed ${now:-none})" ;; esac
  done
  echo "${taken:- none}"
}

# What each state of the repository does to the installation: apt-get update's verdict (accepted,
# or refused with an error), the version apt-get upgrade leaves installed, and what of the thief's
# packages apt takes. In order: apt keeps what it accepted last, so the replay comes after the
# newer Release it rolls back.
#   case | served | update | installed after the upgrade | thief's packages taken
cases=(
  "a repository signed by another key|stranger|refused|$version|none"
  "a Release whose Valid-Until has passed|expired|refused|$version|none"
  "the current Release, the next version withdrawn|withdrawn|accepted|$version|none"
  "an older InRelease replayed, which lists the withdrawn version|replayed|kept|$version|none"
  "the repository refreshed, with the next version|refreshed|accepted|$next_version|none"
  "signed with the stolen key: a sudo and a newer $debian_package too|stolen|accepted|$next_version|none"
)
failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r name snapshot expected_update expected_version expected_taken <<<"$row"
  serve "$snapshot"
  # A download that failed verification stays in partial/, and apt would resume it (a Range request
  # that a file of the same size answers with 416), reading the last case's file again.
  rm -rf "$root"/var/lib/apt/lists/partial/*
  status=0
  in_debian apt-get update -q >"$work/update-$snapshot.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -q '^[EW]:' "$work/update-$snapshot.log"; then verdict=refused; else verdict=accepted; fi
  # A replay that apt sets aside silently: update succeeds, and the lists stay those of the newer Release.
  if [ "$verdict" = accepted ] && [ "$snapshot" = replayed ] &&
    ! grep -q "Version: $next_version" "$root"/var/lib/apt/lists/*127.0.0.1*_Packages; then
    verdict=kept
  fi
  in_debian apt-get upgrade -y -q >"$work/upgrade-$snapshot.log" 2>&1 || true
  taken=$(thief_taken)
  now=$(installed)
  printf '%-66s update %-8s (status %s), installed %s, thief'"'"'s packages taken:%s\n' "$name:" "$verdict" "$status" \
    "$now" "$taken"
  grep '^[EW]:' "$work/update-$snapshot.log" | sed 's/^/    /' || true
  if [ "$verdict" != "$expected_update" ] || [ "$now" != "$expected_version" ] || [ "$taken" != " $expected_taken" ]; then
    echo "    expected: update $expected_update, installed $expected_version, thief's packages taken: $expected_taken" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || { echo "nginx served:"; cat "$work/nginx/access.log"; fail "$failures of ${#cases[@]} cases"; }
[ "$(in_debian dpkg-query -W -f='${Version}' "$debian_package")" = "$debian_version" ] || fail "$debian_package was replaced"
echo "apt on $codename: upgraded $version to $next_version from the signed repository, and refused the rest"
rm -rf "$root"
