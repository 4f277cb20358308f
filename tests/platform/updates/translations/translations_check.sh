#!/usr/bin/env bash
# Fails when a shipped translation of the update library lacks a text of its sources, or keeps
# one they no longer have: lupdate refreshes copies of the .ts files from the sources, and the
# copies must then hold no unfinished, vanished or obsolete entry (the template solvane_updates.ts,
# untranslated by design, must come out as it was). scripts/update-translations brings the real
# files up to date; translate what it marks unfinished.
# Usage: translations_check.sh LUPDATE LIBRARY_SOURCE_FOLDER [MORE_SOURCE_FILES...]
set -euo pipefail

lupdate=$1
sources=$(cd "$2" && pwd)
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sources"/translations/*.ts "$work"/

cd "$sources"
status=0
template="$work/solvane_updates.ts"
cp "$template" "$work/template-as-shipped.ts"
"$lupdate" -locations none -no-obsolete -extensions cpp,h,qml -silent . "$@" -ts "$template"
if ! cmp -s "$template" "$work/template-as-shipped.ts"; then
  echo "solvane_updates.ts: the template does not hold exactly the texts of the sources"
  status=1
fi
rm "$template" "$work/template-as-shipped.ts"
for ts in "$work"/*.ts; do
  plurals_only=()
  [[ $ts == *_en.ts ]] && plurals_only=(-pluralonly)
  "$lupdate" -locations none -extensions cpp,h,qml -silent "${plurals_only[@]}" . "$@" -ts "$ts"
  python3 - "$ts" <<'PYTHON' || status=1
import sys
import xml.etree.ElementTree as tree
path = sys.argv[1]
incomplete = 0
for context in tree.parse(path).getroot().iter('context'):
    for message in context.iter('message'):
        state = message.find('translation').get('type')
        if state in ('unfinished', 'vanished', 'obsolete'):
            incomplete += 1
            print('%s: %s in %s: %s' % (path.rsplit('/', 1)[-1], state, context.findtext('name'),
                                        message.findtext('source')))
sys.exit(1 if incomplete else 0)
PYTHON
done
if ((status)); then
  echo "The translations are not complete: run scripts/update-translations and translate the entries above" >&2
fi
exit $status
