#!/usr/bin/env bash
# Remakes the catalogue's template from the batch tool and the core files that mark English
# messages with N_(), then checks that the German catalogue covers it. With --check the template
# is made aside and only the check is done (a test runs it). Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
pot=po/meshmill-convert.pot
[ "${1:-}" = --check ] && { aside=$(mktemp -d); trap 'rm -rf "$aside"' EXIT; pot=$aside/meshmill-convert.pot; }
mapfile -t core < <(grep -rl --include='*.cpp' 'N_(' core | sort)
xgettext --keyword=Tr --keyword=N_ --language=C++ --from-code=UTF-8 --no-location --sort-output \
  --package-name=meshmill-convert -o "$pot.new" cli/*.cpp "${core[@]}"
{ printf '# Messages of meshmill-convert.\n#\n'; sed '1,/^$/{/^# /d;/^#$/d}' "$pot.new"; } > "$pot"
rm "$pot.new"
# An entry no message uses any more is left over: it fails the check as a missing one does.
unused=$(msgcmp po/de.po "$pot" 2>&1) || { printf '%s\n' "$unused" >&2; exit 1; }
if [ -n "$unused" ]; then printf '%s\n' "$unused" >&2; exit 1; fi
msgfmt --check -o /dev/null po/de.po
