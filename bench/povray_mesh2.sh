#!/usr/bin/env bash
# POV-Ray 3.7 reading Meshmill's mesh2 and VTK's mesh2 of the same mesh: a torus of n x n/2 quads
# (default n = 640, 409,600 triangles) is built once with VTK, written as binary STL for the batch
# tool, and exported by VTK's own POV-Ray exporter. Both files go into the same scene; POV-Ray's
# whole run (parse and a one-pixel picture) is timed in pairs, the order turned each pair, flat
# and smooth (VTK's point normals against --smooth). Prints the median time and peak memory of
# each and the file sizes. A bench run by hand (needs Debian's python3-vtk9), not by the tests.
#
#   bench/povray_mesh2.sh [meshmill-convert [PAIRS [N]]]      (TMPDIR=/dev/shm for tmpfs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
convert=${1:-$here/build/release/cli/meshmill-convert}
pairs=${2:-5}
n=${3:-640}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# VTK's warnings (no light in the exported scene) are shown only when the export fails.
/usr/bin/python3 - "$work" "$n" 2> "$work/vtk.log" <<'EOF' || { cat "$work/vtk.log" >&2; exit 1; }
import sys
import math
import vtk

work, n = sys.argv[1], int(sys.argv[2])
m = n // 2
points = vtk.vtkPoints()  # floats, as a binary STL holds them
for i in range(n):
    for j in range(m):
        u, v = 2 * math.pi * i / n, 2 * math.pi * j / m
        points.InsertNextPoint((3 + math.cos(v)) * math.cos(u), (3 + math.cos(v)) * math.sin(u), math.sin(v))
cells = vtk.vtkCellArray()
at = lambda i, j: (i % n) * m + j % m
for i in range(n):
    for j in range(m):
        for t in ((at(i, j), at(i + 1, j), at(i + 1, j + 1)), (at(i, j), at(i + 1, j + 1), at(i, j + 1))):
            cells.InsertNextCell(3, t)
mesh = vtk.vtkPolyData()
mesh.SetPoints(points)
mesh.SetPolys(cells)

writer = vtk.vtkSTLWriter()
writer.SetInputData(mesh)
writer.SetFileTypeToBinary()
writer.SetFileName(work + "/torus.stl")
writer.Write()

def export(data, name):
    mapper = vtk.vtkPolyDataMapper()
    mapper.SetInputData(data)
    actor = vtk.vtkActor()
    actor.SetMapper(mapper)
    renderer = vtk.vtkRenderer()
    renderer.AddActor(actor)
    window = vtk.vtkRenderWindow()
    window.SetOffScreenRendering(1)
    window.AddRenderer(renderer)
    exporter = vtk.vtkPOVExporter()
    exporter.SetRenderWindow(window)
    exporter.SetFileName(work + "/" + name)
    exporter.Write()

export(mesh, "vtk_flat_scene.pov")
normals = vtk.vtkPolyDataNormals()
normals.SetInputData(mesh)
normals.SplittingOff()
normals.ConsistencyOff()
normals.Update()
export(normals.GetOutput(), "vtk_smooth_scene.pov")
EOF

# The mesh alone from VTK's scene (its camera and lights stay out), and Meshmill's of the STL.
for shading in flat smooth; do
  sed -n '/^mesh2 {/,$p' "$work/vtk_${shading}_scene.pov" > "$work/vtk_$shading.inc"
  "$convert" --mesh2 $([ $shading = smooth ] && echo --smooth || true) "$work/torus.stl" "$work/meshmill_$shading.inc"
  for who in meshmill vtk; do
    cat > "$work/${who}_$shading.pov" <<EOF
#version 3.7;
#declare The_Scale = 1;
#declare The_Vector = <0, 0, 0>;
camera { location <0, 0, -20> look_at <0, 0, 0> }
light_source { <10, 10, -20> color rgb 1 }
#include "${who}_$shading.inc"
EOF
  done
done

# One whole run: "seconds peak-KiB".
run() {
  (cd "$work" && HOME="$work" /usr/bin/time -f "%e %M" -o "time.txt" povray +I"$1.pov" +Oout.png +W1 +H1 -D > log.txt 2>&1) ||
    { cat "$work/log.txt" >&2; exit 1; }
  cat "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
count() { awk '/vertex_vectors/ { getline; gsub(/[ \t,\r]/, ""); print; exit }' "$1"; }

echo "torus of $((n * (n / 2) * 2)) triangles, $pairs pairs, POV-Ray whole run (+W1 +H1 -D)"
printf '%-16s %9s %10s %9s %10s %8s\n' mesh2 vertices "file MB" "median s" "peak MB" "s ratio"
for shading in flat smooth; do
  : > "$work/times_meshmill"
  : > "$work/times_vtk"
  : > "$work/ratios"
  for ((p = 0; p < pairs; p++)); do
    order=$([ $((p % 2)) = 0 ] && echo "meshmill vtk" || echo "vtk meshmill")
    for who in $order; do run "${who}_$shading" >> "$work/times_$who"; done
    paste "$work/times_meshmill" "$work/times_vtk" | tail -n 1 | awk '{ print $1 / $3 }' >> "$work/ratios"
  done
  for who in meshmill vtk; do
    printf '%-16s %9s %10.1f %9s %10.0f %8s\n' "$who $shading" "$(count "$work/${who}_$shading.inc")" \
      "$(($(stat -c %s "$work/${who}_$shading.inc") / 100000))e-1" \
      "$(cut -d' ' -f1 "$work/times_$who" | median)" "$(($(cut -d' ' -f2 "$work/times_$who" | median | cut -d. -f1) / 1024))" \
      "$([ $who = meshmill ] && median < "$work/ratios" || echo -)"
  done
done
