#!/usr/bin/env bash
# Makes what the apt tests publish, as a publisher would: the repository's key and its public
# keyring with solvane-release, a second key (a stranger's), and the demo's .deb of VERSION and of
# NEXT_VERSION from a build configured with the repository's address and that keyring. Checks the
# .deb as a packager would: lintian clean of errors and warnings, the source, its pin and the keyring
# files dpkg owns, the source and the pin conffiles, the pin letting the source's host bring the
# program's own package alone. The build tree is kept in OUT between runs.
#   apt_packages.sh SOURCE_DIR RELEASE_TOOL OUT REPOSITORY_URL VERSION NEXT_VERSION
set -euo pipefail
source_dir=$1 tool=$2 out=$3 repository=$4 version=$5 next_version=$6
mkdir -p "$out"
out=$(cd "$out" && pwd)
fail() {
  echo "apt packages: $*" >&2
  exit 1
}

rm -rf "$out/publisher" "$out/stranger" "$out/debs"
mkdir -p "$out/debs"
"$tool" apt keygen --gpg-home "$out/publisher" --name "Solvane Demo test archive <archive@solvane.invalid>" \
  >"$out/publisher.fingerprint" 2>/dev/null
"$tool" apt keyring --gpg-home "$out/publisher" --output "$out/archive-keyring.gpg" >/dev/null
"$tool" apt keygen --gpg-home "$out/stranger" --name "Someone else <someone@else.invalid>" >/dev/null 2>&1

# The demo's own build, with the repository in its package (tests and benchmarks left out).
tree=$out/tree
for release in "$version" "$next_version"; do
  cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_BUILD_TESTS=OFF \
    -DSOLVANE_BUILD_BENCHMARKS=OFF -DSOLVANE_DEMO_BUILD=ON -DSOLVANE_UPDATE_SERVER=http://127.0.0.1:8765 \
    -DSOLVANE_UPDATE_PUBLIC_KEY= -DSOLVANE_UPDATE_KEY_LIST= -DSOLVANE_VERSION="$release" \
    -DSOLVANE_APT_REPOSITORY="$repository" -DSOLVANE_APT_KEYRING="$out/archive-keyring.gpg" >"$out/configure.log" ||
    { cat "$out/configure.log"; fail "the build with the repository could not be configured"; }
  cmake --build "$tree" -j 6 >"$out/build.log" || { tail -30 "$out/build.log"; fail "the build failed"; }
  rm -rf "$tree/packages"
  (cd "$tree" && env -u DESTDIR cpack -G DEB -B "$tree/packages" >"$out/cpack.log") ||
    { cat "$out/cpack.log"; fail "cpack could not make the package of $release"; }
  cp "$tree"/packages/*.deb "$out/debs/"
done

deb=$out/debs/solvane-demo_${version}_amd64.deb
[ -f "$deb" ] && [ -f "$out/debs/solvane-demo_${next_version}_amd64.deb" ] || fail "the packages are not named as Debian names them"
lintian --fail-on error,warning --suppress-tags dir-or-file-in-opt "$deb" || fail "lintian reports errors or warnings"
contents=$(dpkg-deb -c "$deb")
pin=./etc/apt/preferences.d/solvane-demo.pref
for path in ./etc/apt/sources.list.d/solvane-demo.sources "$pin" ./usr/share/keyrings/solvane-demo-archive-keyring.gpg; do
  grep -q " $path$" <<<"$contents" || fail "the package lacks $path"
done
if grep -q 'trusted.gpg' <<<"$contents"; then fail "the package puts a key where apt trusts it for every source"; fi
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)
grep -qx /etc/apt/sources.list.d/solvane-demo.sources <<<"$conffiles" || fail "the source is not a conffile"
grep -qx "${pin#.}" <<<"$conffiles" || fail "the pin is not a conffile"
# Every package from the repository's host refused (-1), the program's own package excepted; the
# host as apt names a source's origin (without the port).
host=$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$repository")
expected_pin=$(printf 'Package: *\nPin: origin "%s"\nPin-Priority: -1\n\nPackage: solvane-demo\nPin: origin "%s"\nPin-Priority: 500' \
  "$host" "$host")
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$pin" | grep -v '^Explanation:')" = "$expected_pin" ] ||
  fail "the pin does not keep $host to the program's own package"
for script in preinst postinst prerm postrm; do
  if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx "./$script"; then fail "the package has a $script"; fi
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/keyrings/solvane-demo-archive-keyring.gpg |
  cmp -s - "$out/archive-keyring.gpg" || fail "the packaged keyring is not the publisher's"
echo "packages of $version and $next_version with the source of $repository"
