#!/usr/bin/env bash
# Redraws docs/preview.png: a generated vase on a plinth, converted and rendered by --preview.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
convert=${1:-$here/build/test/cli/meshmill-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
LC_ALL=C awk -v shape=vase -v n=64 -v m=40 -f "$here/tests/tools/make_mesh.awk" > "$work/vase.slp"
"$convert" --smooth --mesh2 --declare --y-up --preview "$here/docs/preview.png" "$work/vase.slp" "$work/vase.pov"
