#!/bin/sh
# The launcher under Wine: which version folder it starts for each record, and that it passes its
# arguments on unchanged. Arguments: the launcher, the probe program, Wine, a work folder.
set -eu
launcher=$1 probe=$2 wine=$3 work=$4
rm -rf "$work"
mkdir -p "$work/root"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
root=$work/root
cp "$launcher" "$root/app.exe"
for version in 1.0.0 1.1.0; do
  mkdir "$root/$version"
  cp "$probe" "$root/$version/app.exe"
  echo '{}' > "$root/$version/solvane-manifest.json"
done
mkdir "$root/no-manifest" "$root/.update-1"
cp "$probe" "$root/no-manifest/app.exe"
cp "$probe" "$root/.update-1/app.exe"
echo '{}' > "$root/.update-1/solvane-manifest.json"
mkdir "$root/no-program"
echo '{}' > "$root/no-program/solvane-manifest.json"
windows_root=$(printf 'Z:%s' "$root" | tr / '\\')

failures=0
cases=0
# One case: the two records (a missing file where "-"), the folder the program must be started
# from ("none" where nothing may start).
check() {
  current=$1 previous=$2 expected=$3
  cases=$((cases + 1))
  # Each case's program writes a file of its own, so a late one never answers for the next.
  out=$work/out-$cases.txt
  rm -f "$root/solvane-current" "$root/solvane-previous" "$work/err.txt"
  [ "$current" = - ] || printf '%b' "$current" > "$root/solvane-current"
  [ "$previous" = - ] || printf '%b' "$previous" > "$root/solvane-previous"
  status=0
  SOLVANE_PROBE_OUTPUT="$(printf 'Z:%s' "$out" | tr / '\\')" \
    "$wine" "$root/app.exe" "two words" 'quote"d' 2>"$work/err.txt" || status=$?
  if [ "$expected" = none ]; then
    if [ "$status" -ne 2 ] || ! grep -q "holds no whole version" "$work/err.txt"; then
      printf "FAIL records '%s' / '%s': expected nothing started (2), got %s\n" "$current" "$previous" "$status"
      failures=$((failures + 1))
    fi
    return
  fi
  # The launcher ends as soon as the program started: its output comes a moment later.
  tries=0
  while [ ! -f "$out" ] && [ $tries -lt 200 ]; do sleep 0.1; tries=$((tries + 1)); done
  got=$(cat "$out" 2>/dev/null || true)
  want="$windows_root\\$expected\\app.exe|[two words][quote\"d]"
  if [ "$status" -ne 0 ] || [ "$got" != "$want" ]; then
    printf "FAIL records '%s' / '%s': expected %s (0), got '%s' (%s)\n" "$current" "$previous" "$want" "$got" "$status"
    failures=$((failures + 1))
  fi
}

check '1.1.0' '1.0.0' 1.1.0
check '1.1.0\r\n' '-' 1.1.0
check '1.1.0\n' '-' 1.1.0
check '..' '1.0.0' 1.0.0
check '.' '1.0.0' 1.0.0
check '1.0.0\\..\\1.1.0' '1.0.0' 1.0.0
check '1.1.0/../1.0.0' '-' none
check 'C:\\Windows' '1.0.0' 1.0.0
check 'C:' '1.0.0' 1.0.0
check '.update-1' '1.0.0' 1.0.0
check 'no-manifest' '1.0.0' 1.0.0
check 'no-program' '1.0.0' 1.0.0
check 'missing' '1.0.0' 1.0.0
check '' '1.0.0' 1.0.0
check '1.1.0\n1.0.0' '-' none
check 'missing' 'missing' none
check '-' '-' none

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "All launcher cases passed."
echo "SKIPPED under Wine: refusing a version folder, manifest or program that is a symbolic link or" \
     "junction (FILE_ATTRIBUTE_REPARSE_POINT): Wine reports Unix links as plain files and makes no" \
     "reparse points (CreateSymbolicLinkW is a stub, mklink /J fails), so only Windows shows it."
