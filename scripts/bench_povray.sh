#!/usr/bin/env bash
# POV-Ray's parse time and peak memory for the union and the mesh2 form of one large model, flat
# and smooth. Usage: scripts/bench_povray.sh [meshmill-convert [model.slp]]; without a model a
# torus of 409,600 triangles is generated.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
convert=${1:-$here/build/test/cli/meshmill-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
model=${2:-}
if [ -z "$model" ]; then
  model=$work/torus.slp
  LC_ALL=C awk -v shape=torus -v n=640 -v m=320 -f "$here/tests/tools/make_mesh.awk" > "$model"
fi
printf '%-14s %10s %12s %14s\n' form "file MB" "parse s" "peak MB"
for shading in "" --smooth; do
  for form in union mesh2; do
    flag=$([ $form = mesh2 ] && echo --mesh2 || true)
    "$convert" $shading $flag --scene "$work/scene.pov" "$model" "$work/model.pov"
    # A picture of one pixel: what is measured is reading the file.
    (cd "$work" && HOME="$work" /usr/bin/time -f "%M" -o time.txt povray +Iscene.pov +Oout.png +W1 +H1 -D > log.txt 2>&1)
    parse=$(grep -m1 "Parse Time:" "$work/log.txt" | sed 's/.*(\(.*\) seconds).*/\1/')
    printf '%-14s %10.1f %12s %14.0f\n' "$form${shading:+ smooth}" "$(($(stat -c %s "$work/model.pov") / 100000))e-1" \
      "$parse" "$(($(cat "$work/time.txt") / 1024))"
  done
done
