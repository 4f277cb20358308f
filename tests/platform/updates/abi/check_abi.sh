#!/usr/bin/env bash
# Compares the built library's ABI with the stored baseline of its release: a change that breaks
# binaries built against the baseline (a removed or changed function, a type whose size or layout
# changed) fails; an addition passes.
#   check_abi.sh BASELINE LIBRARY PUBLIC_HEADERS GENERATED_HEADERS
set -euo pipefail
baseline=$1 library=$2 headers=$3 generated=$4
status=0
report=$(abidiff --drop-private-types --headers-dir2 "$headers" --headers-dir2 "$generated" "$baseline" "$library") ||
  status=$?
echo "$report"
# abidiff's status is a bit field: 1 an error, 2 a usage error, 4 a change, 8 an incompatible one.
if ((status & 3)); then
  echo "abidiff could not compare $library with $baseline" >&2
  exit 1
fi
if ((status & 8)); then
  cat >&2 <<MESSAGE
The library's ABI is no longer that of its release: binaries built against it would break.
Keep the old functions and types as they were, or move SOLVANE_UPDATES_VERSION to the next major
version (its SONAME), say what changes in docs/porting.md, and store the new baseline with
  abidw --no-show-locs --no-comp-dir-path --no-corpus-path --no-elf-needed --drop-private-types \\
    --headers-dir $headers --headers-dir $generated $library > NEW_BASELINE
MESSAGE
  exit 1
fi
