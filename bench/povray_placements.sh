#!/usr/bin/env bash
# A mesh placed several times, declared once against written once a placement: a ball of 2 n^2
# triangles (default n = 100, 20,000 triangles) placed K times (default 10) by build items, turned
# and moved, in a 3MF package whose items share one object ("declared"), and in one with a copy of
# the object for each item, whose transforms are applied ("copies"). Each is converted in both
# forms and its scene rendered by POV-Ray at 160x120; prints the output's bytes, the conversion's
# and POV-Ray's time and peak memory, and checks that both give the same picture. A bench run by
# hand, not by the tests.
#
#   bench/povray_placements.sh [meshmill-convert [N [K]]]      (TMPDIR=/dev/shm for tmpfs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
convert=${1:-$here/build/release/cli/meshmill-convert}
n=${2:-100}
copies=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/declared.3mf" "$work/copies.3mf" "$n" "$copies" <<'EOF'
import math, sys, zipfile
n, copies = int(sys.argv[3]), int(sys.argv[4])
verts = [(10 * math.sin(math.pi * i / n) * math.cos(2 * math.pi * j / n),
          10 * math.sin(math.pi * i / n) * math.sin(2 * math.pi * j / n), 10 * math.cos(math.pi * i / n))
         for i in range(n + 1) for j in range(n)]
tris = []
for i in range(n):
    for j in range(n):
        a, b = i * n + j, i * n + (j + 1) % n
        tris += [(a, a + n, b), (b, a + n, b + n)]
mesh = ("<mesh><vertices>" + "".join('<vertex x="%.6f" y="%.6f" z="%.6f"/>' % v for v in verts) +
        "</vertices><triangles>" + "".join('<triangle v1="%d" v2="%d" v3="%d"/>' % t for t in tris) +
        "</triangles></mesh>")
for name, shared in ((sys.argv[1], True), (sys.argv[2], False)):
    objects = "".join('<object id="%d" name="Ball">%s</object>\n' % (k + 1, mesh) for k in range(1 if shared else copies))
    items = "".join('<item objectid="%d" transform="0.8 0.6 0 -0.6 0.8 0 0 0 1 %d 0 0"/>\n' % (1 if shared else k + 1, 25 * k)
                    for k in range(copies))
    model = ('<?xml version="1.0" encoding="UTF-8"?>\n<model unit="millimeter" '
             'xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">\n<resources>\n%s</resources>\n'
             '<build>\n%s</build>\n</model>\n' % (objects, items))
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("3D/3dmodel.model", model)
EOF

echo "a ball of $((2 * n * n)) triangles placed $copies times"
printf '%-8s %-6s %12s %12s %12s %12s %12s\n' package form bytes "convert s" "convert KB" "povray s" "povray KB"
for form in union mesh2; do
  flag=$([ $form = mesh2 ] && echo --mesh2 || true)
  for package in declared copies; do
    /usr/bin/time -f "%e %M" -o "$work/convert.time" "$convert" $flag --scene "$work/${package}_scene.pov" \
      "$work/$package.3mf" "$work/$package.pov"
    (cd "$work" && HOME="$work" /usr/bin/time -f "%e %M" -o "$work/povray.time" povray "+I${package}_scene.pov" \
      "+O$package.png" +W160 +H120 -D +FN > /dev/null 2>&1)
    read -r ct cm < "$work/convert.time"
    read -r pt pm < "$work/povray.time"
    printf '%-8s %-6s %12d %12s %12s %12s %12s\n' $package $form "$(stat -c %s "$work/$package.pov")" "$ct" "$cm" "$pt" "$pm"
  done
  differing=$(compare -metric AE -fuzz 5% "$work/declared.png" "$work/copies.png" null: 2>&1 || true)
  echo "$form: the pictures differ in ${differing%%.*} pixels"
done
