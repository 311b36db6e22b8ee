#!/usr/bin/env bash
# Converts the fixtures in several ways and the example model in two, compares each result byte
# for byte with the checked-in file, then has POV-Ray parse and render a scene that includes it.
# The example model must also be exactly what its generator draws.
set -euo pipefail
convert=$1 data=$2 examples=$3 generator=$4 povray=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # input, expected-file, options...
  local input=$1 expected=$2
  shift 2
  "$convert" "$@" "$input" "$work/$(basename "$expected")"
  cmp "$expected" "$work/$(basename "$expected")"
}
check "$data/solids.slp" "$data/solids_flat.pov"
check "$data/solids.slp" "$data/solids_smooth.pov" --smooth
check "$data/solids.slp" "$data/solids_rotated.pov" --rotate --manip "texture { finish { phong 0.5 } }"
# LF line ends, integer coordinates, a colour with two blanks and a trailing one, an empty last line.
check "$data/unix.slp" "$data/unix_flat.pov"
check "$data/unix.slp" "$data/unix_smooth.pov" --smooth
# STL: ASCII in capitals with tabs, CR LF and "END SOLID"; the same mesh as binary gives the same file.
check "$data/pyramid.stl" "$data/pyramid_flat.pov" --keep-axes
check "$data/pyramid.stl" "$data/pyramid_smooth.pov" --keep-axes --smooth --crease 90
check "$data/binary/pyramid.stl" "$data/pyramid_flat.pov" --keep-axes

"$generator" "$work/turned_part.slp"
cmp "$examples/turned_part.slp" "$work/turned_part.slp"
check "$work/turned_part.slp" "$examples/turned_part_flat.pov" --rotate
check "$work/turned_part.slp" "$examples/turned_part_smooth.pov" --rotate --smooth

# A comma locale changes nothing in the file.
LC_ALL=de_DE.UTF-8 "$convert" --smooth "$data/solids.slp" "$work/german.pov"
cmp "$data/solids_smooth.pov" "$work/german.pov"

# The report for scripts is JSON that another parser reads, one object a line, also in a comma locale.
LC_ALL=de_DE.UTF-8 "$convert" --json --smooth "$data/solids.slp" "$work/report.pov" > "$work/report.json"
[ "$(wc -l < "$work/report.json")" -eq 1 ] || { echo "--json wrote more than one line" >&2; exit 1; }
python3 -m json.tool "$work/report.json" > /dev/null || { echo "--json wrote no JSON" >&2; exit 1; }
python3 -c 'import json, os, sys
r = json.load(open(sys.argv[1]))
assert r["success"] and r["triangles"] > 0 and r["bytes"] == os.path.getsize(sys.argv[2]), r
assert all(lo <= hi for lo, hi in zip(r["box"]["min"], r["box"]["max"])), r' "$work/report.json" "$work/report.pov"

if [ -z "$povray" ] || [ ! -x "$povray" ]; then
  echo "povray is not installed: it is needed to prove that the output renders" >&2
  exit 1
fi
render() {  # name, povray options...
  local name=$1
  shift
  (cd "$work" && HOME="$work" "$povray" +Iscene.pov +Oscene.png +W64 +H48 -D +FN "$@" \
      > "$name.log" 2>&1) || { cat "$work/$name.log"; exit 1; }
  [ -s "$work/scene.png" ] || { echo "no image for $name"; exit 1; }
  # A parse warning would mean the include is not what POV-Ray expects.
  if grep -E "Parse Warning|Possible Parse Error" "$work/$name.log"; then exit 1; fi
  rm "$work/scene.png"
}
cp "$data/scene.pov" "$work/scene.pov"
for variant in solids_flat solids_smooth solids_rotated unix_flat unix_smooth pyramid_flat pyramid_smooth; do
  cp "$data/$variant.pov" "$work/solids.inc"
  render "$variant"
done
# The example scene, on the files converted above.
cp "$examples/scene.pov" "$work/scene.pov"
render example_smooth
render example_flat Declare=Smooth=0

# The mesh2 form draws what the union form draws: the same scene, flat and smooth, placed and
# declared, must give the same picture up to antialiasing noise. The torus is coarse, so that
# flat and smooth pictures differ plainly: the comparison can see a wrong triangle or normal.
LC_ALL=C awk -v shape=torus -v n=16 -v m=8 -f "$(dirname "$0")/tools/make_mesh.awk" > "$work/torus.slp"
render_scene() {  # scene, picture: POV-Ray in the scene's folder; no parse warning allowed
  (cd "$work" && HOME="$work" "$povray" "+I$1" "+O$2" +W160 +H120 +A0.3 -D +FN > "$2.log" 2>&1) ||
    { cat "$work/$2.log"; exit 1; }
  if grep -E "Parse Warning|Possible Parse Error" "$work/$2.log"; then exit 1; fi
}
pictures=0
for shading in "" --smooth; do
  for declare in "" --declare; do
    for form in union mesh2; do
      flag=$([ $form = mesh2 ] && echo --mesh2 || true)
      "$convert" --y-up $shading $declare $flag --scene "$work/torus_scene.pov" "$work/torus.slp" "$work/torus.pov"
      render_scene torus_scene.pov "$form.png"
      pictures=$((pictures + 1))
    done
    # Pixels that differ by more than 5 % in a channel.
    differing=$(compare -metric AE -fuzz 5% "$work/union.png" "$work/mesh2.png" null: 2>&1 || true)
    if [ "${differing%%.*}" -gt 20 ]; then
      echo "union and mesh2 differ in $differing of 19200 pixels (${shading:-flat} ${declare:-placed})" >&2
      exit 1
    fi
  done
  cp "$work/union.png" "$work/union${shading:---flat}.png"
done
differing=$(compare -metric AE -fuzz 5% "$work/union--flat.png" "$work/union--smooth.png" null: 2>&1 || true)
[ "${differing%%.*}" -gt 200 ] || { echo "flat and smooth pictures are alike: $differing pixels differ" >&2; exit 1; }

# Facet colours: a cube whose binary facets carry three colours (red sides, green sides, one blue
# triangle on top; the other top triangle and the bottom have none and keep --color, yellow).
# Union and mesh2, flat and smooth, placed and declared, must parse and give the same picture, and
# it must show all four.
cat > "$work/colors_scene.pov" <<'SCENE'
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <2.4, 2.1, 2.7> look_at <0.5, 0.5, 0.5> angle 45 }
light_source { <2.4, 2.1, 2.7> color rgb 1 }
light_source { <3, 6, 1> color rgb 0.6 }
background { color rgb 0 }
#include "colors.pov"
#ifdef (Colors) object { Colors } #end
SCENE
share() {  # picture, fx condition: how many pixels meet it
  convert "$1" -fx "$2" -format '%[fx:round(mean*w*h)]' info:
}
for variant in "" "--declare" "--smooth" "--smooth --declare"; do
  for form in union mesh2; do
    flag=$([ $form = mesh2 ] && echo --mesh2 || true)
    "$convert" --color 1 1 0 $variant $flag "$data/binary/colors.stl" "$work/colors.pov"
    render_scene colors_scene.pov "colors_$form.png"
    pictures=$((pictures + 1))
    for colour in "red:r>0.3&&g<0.05&&b<0.05" "green:g>0.3&&r<0.05&&b<0.05" "blue:b>0.3&&r<0.05&&g<0.05" \
                  "yellow:r>0.3&&g>0.3&&b<0.05"; do
      pixels=$(share "$work/colors_$form.png" "${colour#*:}")
      [ "$pixels" -gt 500 ] ||
        { echo "colours ${variant:-flat} $form: only $pixels pixels of ${colour%%:*}" >&2; exit 1; }
    done
  done
  differing=$(compare -metric AE -fuzz 5% "$work/colors_union.png" "$work/colors_mesh2.png" null: 2>&1 || true)
  if [ "${differing%%.*}" -gt 20 ]; then
    echo "coloured union and mesh2 differ in $differing of 19200 pixels (${variant:-flat})" >&2
    exit 1
  fi
done

# Names that are no identifiers, declared: POV-Ray must accept every identifier made of them.
long=$(printf 'n%.0s' $(seq 300))
for name in "" "3D part" "wing-left" "union" "cube" "Cube" "$long" "$long" "W$(printf '\374')rfel" "The_Scale"; do
  printf 'solid %s\r\ncolor 0.5 0.5 0.5\r\n' "$name"
  sed -n '3,12p' "$work/torus.slp"
  printf 'endsolid\r\n'
done > "$work/names.slp"
"$convert" --mesh2 --declare --scene "$work/names_scene.pov" "$work/names.slp" "$work/names.pov"
render_scene names_scene.pov names.png
# Every form serves STL input too, whose smooth normals are computed.
"$convert" --mesh2 --smooth --declare --y-up --scene "$work/stl_scene.pov" "$data/pyramid.stl" "$work/pyramid.pov"
render_scene stl_scene.pov stl.png
pictures=$((pictures + 2))

# 3MF: two build items place one cube under two transforms, each through a component object of
# its own colour (red; blue, turned and larger). Both forms must show the red cube only on the
# left, the blue only on the right and larger, and give the same picture. The cube is declared
# once and placed twice by its matrix; the same package with a copy of the cube for each item has
# the transforms applied, and must give the same bounds and picture.
python3 - "$work/pair.3mf" "$work/apart.3mf" <<'PY'
import sys, zipfile
cube = [(x, y, z) for x in (0, 10) for y in (0, 10) for z in (0, 10)]
quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
verts = "".join('<vertex x="%d" y="%d" z="%d"/>' % p for p in cube)
tris = "".join('<triangle v1="%d" v2="%d" v3="%d"/>' % t for a, b, c, d in quads for t in ((a, b, c), (a, c, d)))
model = ('<?xml version="1.0" encoding="UTF-8"?>\n'
         '<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">\n<resources>\n'
         '<basematerials id="1"><base name="Red" displaycolor="#E01010"/><base name="Blue" displaycolor="#1010E0"/>'
         '</basematerials>\n<object id="2" name="Cube"><mesh><vertices>%s</vertices><triangles>%s</triangles></mesh>'
         '</object>\n<object id="3" name="Red cube" pid="1" pindex="0"><components><component objectid="2"/>'
         '</components></object>\n<object id="4" name="Blue cube" pid="1" pindex="1"><components><component '
         'objectid="2" transform="0.7071 0.7071 0 -0.7071 0.7071 0 0 0 1 0 0 0"/></components></object>\n'
         '</resources>\n<build>\n<item objectid="3" transform="1 0 0 0 1 0 0 0 1 -25 -5 0"/>\n'
         '<item objectid="4" transform="1.2 0 0 0 1.2 0 0 0 1.2 20 -5 0"/>\n</build>\n</model>\n' % (verts, tris))
copy = model.replace('<object id="3"', '<object id="5" name="Cube"><mesh><vertices>%s</vertices><triangles>%s'
                     '</triangles></mesh></object>\n<object id="3"' % (verts, tris)).replace(
                     'objectid="2" transform', 'objectid="5" transform')
for name, text in zip(sys.argv[1:], (model, copy)):
  with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Target="/3D/3dmodel.model" Id="r0" '
               'Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>')
    z.writestr("3D/3dmodel.model", text)
PY
for form in union mesh2; do
  flag=$([ $form = mesh2 ] && echo --mesh2 || true)
  "$convert" $flag --bounds --scene "$work/pair_scene.pov" "$work/pair.3mf" "$work/pair.pov" > "$work/pair.bounds"
  render_scene pair_scene.pov "pair_$form.png"
  [ "$(grep -c '^#declare Cube_Mesh = ' "$work/pair.pov")" -eq 1 ] && [ "$(grep -c '^  matrix < ' "$work/pair.pov")" -eq 2 ] ||
    { echo "3MF $form: the cube is not declared once and placed twice" >&2; exit 1; }
  "$convert" $flag --bounds --scene "$work/apart_scene.pov" "$work/apart.3mf" "$work/apart.pov" > "$work/apart.bounds"
  render_scene apart_scene.pov "apart_$form.png"
  ! grep -q 'matrix' "$work/apart.pov" || { echo "3MF $form: a mesh placed once is placed by a matrix" >&2; exit 1; }
  cmp "$work/pair.bounds" "$work/apart.bounds"
  differing=$(compare -metric AE -fuzz 5% "$work/pair_$form.png" "$work/apart_$form.png" null: 2>&1 || true)
  [ "${differing%%.*}" -le 20 ] || { echo "3MF $form: placed and applied differ in $differing pixels" >&2; exit 1; }
  pictures=$((pictures + 2))
  red=$(share "$work/pair_$form.png" "r>0.4&&r>2*g&&r>2*b&&i<w/2")
  blue=$(share "$work/pair_$form.png" "b>0.4&&b>2*r&&b>2*g&&i>=w/2")
  stray=$(share "$work/pair_$form.png" "(r>0.4&&r>2*g&&r>2*b&&i>=w/2)||(b>0.4&&b>2*r&&b>2*g&&i<w/2)")
  if [ "$red" -lt 200 ] || [ "$blue" -le "$red" ] || [ "$stray" -gt 5 ]; then
    echo "3MF $form: $red red pixels on the left, $blue blue on the right, $stray out of place" >&2
    exit 1
  fi
done
differing=$(compare -metric AE -fuzz 5% "$work/pair_union.png" "$work/pair_mesh2.png" null: 2>&1 || true)
[ "${differing%%.*}" -le 20 ] || { echo "3MF union and mesh2 differ in $differing pixels" >&2; exit 1; }

# A huge and a tiny model fill a good part of their scene's picture: the picture with the model
# differs from the same scene with an empty include in a twentieth of its pixels at least. (Edges of
# 1e-3 are the smallest that the file's four decimals keep in shape.)
for edge in 1e8 1e-3; do
  e=$edge
  { echo "solid t"
    for corners in "0 0 0;$e 0 0;0 $e $e" "0 0 $e;$e 0 0;0 $e $e"; do
      printf 'facet normal 0 0 1\nouter loop\nvertex %s\nvertex %s\nvertex %s\nendloop\nendfacet\n' \
        "${corners%%;*}" "$(cut -d';' -f2 <<< "$corners")" "${corners##*;}"
    done
    echo "endsolid"; } > "$work/size.stl"
  "$convert" --scene "$work/size_scene.pov" "$work/size.stl" "$work/size.pov"
  render_scene size_scene.pov "size_$edge.png"
  : > "$work/size.pov"
  render_scene size_scene.pov "size_empty.png"
  differing=$(compare -metric AE -fuzz 5% "$work/size_$edge.png" "$work/size_empty.png" null: 2>&1 || true)
  echo "edges $edge: $differing pixels" >&2
  [ "${differing%%.*}" -gt 960 ] || { echo "a model of edges $edge shows in only $differing pixels" >&2; exit 1; }
  pictures=$((pictures + 2))
done

# Axes: a cube with a red +X face, a green top and a blue front, drawn z up and drawn y up, seen
# from the right, above and in front. Upright and not mirrored, all three coloured faces show,
# the green one highest and the red one right of the blue, and both drawings give one picture;
# with --keep-axes the z-up cube lies on its back (neither top nor front seen) and the y-up one
# turns its front away (mirrored in depth).
cat > "$work/axes_scene.pov" <<'SCENE'
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { orthographic location <6, 5, -7> look_at <0, 0, 0> right x * 5 up y * 3.75 }
light_source { <6, 5, -7> color rgb 1 }
background { color rgb 0 }
#include "axes.pov"
SCENE
python3 "$(dirname "$0")/tools/make_axes_cube.py" "$work/z_up.stl" z
python3 "$(dirname "$0")/tools/make_axes_cube.py" "$work/y_up.stl" y
faces() {  # picture: "colour pixels x y" for each colour seen, x and y its pixels' mean place
  convert "$1" txt:- | awk -F'[(), :]+' 'NR > 1 {
      k = ""
      if ($3 > 80 && $4 < 25 && $5 < 25) k = "red"
      if ($4 > 80 && $3 < 25 && $5 < 25) k = "green"
      if ($5 > 80 && $3 < 25 && $4 < 25) k = "blue"
      if (k != "") { n[k]++; sx[k] += $1; sy[k] += $2 } }
    END { for (k in n) printf "%s %d %d %d\n", k, n[k], sx[k] / n[k], sy[k] / n[k] }'
}
axes_case() {  # input, expected faces: what must show (upright) or stay hidden, options...
  local input=$1 expect=$2
  shift 2
  local picture seen
  picture=axes_${input%.stl}$(tr -d ' ' <<< "$*").png
  "$convert" "$@" "$work/$input" "$work/axes.pov"
  render_scene axes_scene.pov "$picture"
  pictures=$((pictures + 1))
  seen=$(faces "$work/$picture")
  echo "axes $input $*: $(echo $seen)" >&2
  count() { awk -v k="$1" '$1 == k { print $2; f = 1 } END { if (!f) print 0 }' <<< "$seen"; }
  at() { awk -v k="$1" -v c="$2" '$1 == k { print $c }' <<< "$seen"; }
  case $expect in
    upright)
      for colour in red green blue; do
        [ "$(count $colour)" -gt 1000 ] || { echo "axes $input $*: the $colour face does not show" >&2; exit 1; }
      done
      [ "$(at green 4)" -lt "$(at red 4)" ] && [ "$(at green 4)" -lt "$(at blue 4)" ] ||
        { echo "axes $input $*: the top is not on top" >&2; exit 1; }
      [ "$(at red 3)" -gt "$(at blue 3)" ] || { echo "axes $input $*: +X is not right of the front" >&2; exit 1; }
      ;;
    *)
      [ "$(count red)" -gt 1000 ] || { echo "axes $input $*: the red face does not show" >&2; exit 1; }
      for colour in $expect; do
        [ "$(count $colour)" -eq 0 ] || { echo "axes $input $*: the $colour face shows" >&2; exit 1; }
      done
      ;;
  esac
}
axes_case z_up.stl upright
axes_case y_up.stl upright --up y
differing=$(compare -metric AE -fuzz 5% "$work/axes_z_up.png" "$work/axes_y_up--upy.png" null: 2>&1 || true)
[ "${differing%%.*}" -le 20 ] || { echo "upright z-up and y-up cubes differ in $differing pixels" >&2; exit 1; }
axes_case z_up.stl "green blue" --keep-axes
axes_case y_up.stl blue --keep-axes
# The y-up cube as OBJ, its colours materials of its MTL file: upright by the format's own
# convention, the same picture as the z-up STL's, and mirrored in depth with --keep-axes.
python3 "$(dirname "$0")/tools/make_axes_cube.py" "$work/y_up.obj" y
axes_case y_up.obj upright
differing=$(compare -metric AE -fuzz 5% "$work/axes_z_up.png" "$work/axes_y_up.obj.png" null: 2>&1 || true)
[ "${differing%%.*}" -le 20 ] || { echo "upright z-up STL and y-up OBJ cubes differ in $differing pixels" >&2; exit 1; }
axes_case y_up.obj blue --keep-axes
# Upright in mesh2 too, whose corners are listed apart from the faces.
axes_case z_up.stl upright --mesh2 --smooth
# glTF: a root node turned 90 degrees about z holds a strip (normalized UV, a red image in a
# buffer view on a white material) above its centre and a blue fan below it (UV too, its embedded
# "image" no image, so its colour stays), which the turn puts left and right; a green quad between
# them has only a sparse accessor's positions. Both forms must show red on the left, blue on the
# right, green in the middle, and give the same picture; the red image is copied beside the output.
python3 - "$work/nodes.gltf" "$work/nodes_texture.png" <<'PY'
import base64, json, struct, sys, zlib
blob, views, accessors = b"", [], []
def add(data, component, kind, count, normalized=False):
    global blob
    blob += b"\0" * (-len(blob) % 4)
    views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)})
    blob += data
    a = {"bufferView": len(views) - 1, "componentType": component, "type": kind, "count": count}
    if normalized:
        a["normalized"] = True
    accessors.append(a)
    return len(accessors) - 1
def floats(*v):
    return struct.pack("<%df" % len(v), *v)
strip = add(floats(-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0), 5126, "VEC3", 4)
uv = add(bytes([0, 255, 255, 255, 0, 0, 255, 0]), 5121, "VEC2", 4, True)
fan = add(floats(0, 0, 0, *[c for k in range(7) for c in (struct.unpack("<2f", struct.pack("<2f",
    __import__("math").cos(k * 1.0471976), __import__("math").sin(k * 1.0471976))) + (0,))]), 5126, "VEC3", 8)
fan_uv = add(floats(*[0.5] * 16), 5126, "VEC2", 8)
index = add(bytes([0, 1, 2, 2, 1, 3]), 5121, "SCALAR", 6)
sparse_index = add(bytes([0, 1, 2, 3]), 5121, "SCALAR", 4)
sparse_values = add(floats(-0.5, -0.5, 0, 0.5, -0.5, 0, -0.5, 0.5, 0, 0.5, 0.5, 0), 5126, "VEC3", 4)
quad = len(accessors)
accessors.append({"componentType": 5126, "type": "VEC3", "count": 4, "sparse": {"count": 4,
                  "indices": {"bufferView": accessors[sparse_index]["bufferView"], "componentType": 5121},
                  "values": {"bufferView": accessors[sparse_values]["bufferView"]}}})
def png():
    rows = b"".join(b"\0" + bytes([230, 13, 13] * 2) for _ in range(2))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
image = png()
open(sys.argv[2], "wb").write(image)
blob += b"\0" * (-len(blob) % 4)
views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(image)})
blob += image
h = 0.70710678
doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
       "nodes": [{"name": "Group", "rotation": [0, 0, h, h], "scale": [10, 10, 10], "children": [1, 2, 3]},
                 {"name": "Strip", "mesh": 0, "translation": [0, 2.5, 0]},
                 {"name": "Fan", "mesh": 1, "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2.5, 0, 1]},
                 {"name": "Sparse", "mesh": 2}],
       "meshes": [{"primitives": [{"attributes": {"POSITION": strip, "TEXCOORD_0": uv}, "mode": 5, "material": 0}]},
                  {"primitives": [{"attributes": {"POSITION": fan, "TEXCOORD_0": fan_uv}, "mode": 6, "material": 1}]},
                  {"primitives": [{"attributes": {"POSITION": quad}, "indices": index, "material": 2}]}],
       "materials": [{"name": "Red", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
                     {"name": "Blue", "pbrMetallicRoughness": {"baseColorFactor": [0.05, 0.05, 0.9, 1],
                                                               "baseColorTexture": {"index": 1}}},
                     {"name": "Green", "pbrMetallicRoughness": {"baseColorFactor": [0.05, 0.9, 0.05, 1]}}],
       "textures": [{"source": 0}, {"source": 1}],
       "images": [{"bufferView": len(views) - 1, "mimeType": "image/png"},
                  {"uri": "data:image/png;base64," + base64.b64encode(b"not an image").decode()}],
       "accessors": accessors, "bufferViews": views,
       "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}]}
open(sys.argv[1], "w").write(json.dumps(doc, indent=1))
PY
count_where() {  # picture, fx condition: how many pixels meet it
  convert "$1" -fx "$2" -format '%[fx:round(mean*w*h)]' info:
}
for form in union mesh2; do
  flag=$([ $form = mesh2 ] && echo --mesh2 || true)
  "$convert" $flag --json --scene "$work/nodes_scene.pov" "$work/nodes.gltf" "$work/nodes.pov" \
    > "$work/nodes.json" 2> "$work/nodes.err"
  cmp -s "$work/nodes_1.png" "$work/nodes_texture.png" || { echo "glTF $form: the embedded image is not beside the output" >&2; exit 1; }
  python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["side_files"] == [sys.argv[2]]' \
    "$work/nodes.json" "$work/nodes_1.png" || { echo "glTF $form: --json does not list the image" >&2; exit 1; }
  grep -qx "meshmill-convert: $work/nodes.gltf: warning: image #1 not used (not an image POV-Ray reads: PNG, JPEG, TGA, PPM, TIFF, GIF, BMP, OpenEXR or HDR); its material's colour is used" "$work/nodes.err" ||
    { echo "glTF $form: no warning for the image that is none:" >&2; cat "$work/nodes.err" >&2; exit 1; }
  render_scene nodes_scene.pov "nodes_$form.png"
  pictures=$((pictures + 1))
  red=$(count_where "$work/nodes_$form.png" "r>0.3&&r>2*g&&r>2*b&&i<w*0.4")
  blue=$(count_where "$work/nodes_$form.png" "b>0.3&&b>2*r&&b>2*g&&i>w*0.6")
  green=$(count_where "$work/nodes_$form.png" "g>0.3&&g>2*r&&g>2*b&&i>w*0.35&&i<w*0.65")
  stray=$(count_where "$work/nodes_$form.png" "(r>0.3&&r>2*g&&r>2*b&&i>=w/2)||(b>0.3&&b>2*r&&b>2*g&&i<w/2)")
  if [ "$red" -lt 200 ] || [ "$blue" -lt 200 ] || [ "$green" -lt 50 ] || [ "$stray" -gt 5 ]; then
    echo "glTF $form: $red red pixels on the left, $blue blue on the right, $green green between, $stray out of place" >&2
    exit 1
  fi
done
differing=$(compare -metric AE -fuzz 5% "$work/nodes_union.png" "$work/nodes_mesh2.png" null: 2>&1 || true)
[ "${differing%%.*}" -le 20 ] || { echo "glTF union and mesh2 differ in $differing pixels" >&2; exit 1; }

# glTF: two nodes use one wedge under different TRS, the second mirroring and under a parent: the
# wedge is declared once and placed twice by its matrix; the same file with a copy of the wedge for
# each node has the transforms applied, and must give the same bounds and picture, flat and smooth,
# with the file's normals and without. With the file's normals the scales are uniform: POV-Ray
# blends a placed mesh's normals before it stretches them, the applied form after, which under an
# uneven stretch shades a little differently.
python3 - "$work" <<'PY'
import base64, json, struct, sys
corners = [(0, 0, 0), (3, 0, 0), (0, 2, 0), (0, 0, 1)]
blob = struct.pack("<12f", *[c for p in corners for c in p])
blob += struct.pack("<12f", *[c for p in corners for c in (p[0] - 0.75, p[1] - 0.5, p[2] - 0.25)])
blob += bytes([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3])
for shared in (True, False):
  for normals in (True, False):
    attributes = {"POSITION": 0, "NORMAL": 1} if normals else {"POSITION": 0}
    primitive = {"attributes": attributes, "indices": 2, "material": 0}
    doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
           "nodes": [{"name": "A", "mesh": 0, "translation": [5, -2, 1], "rotation": [0.2, 0.4, 0.1, 0.8],
                      "scale": [2, 2, 2] if normals else [2, 1.5, 0.5]},
                     {"name": "Group", "translation": [0, 0, 10], "children": [2]},
                     {"name": "B", "mesh": 0 if shared else 1, "translation": [-4, 3, 0.25],
                      "rotation": [-0.3, 0.1, 0.5, 0.7], "scale": [-1.25, 1.25, 1.25] if normals else [-1.25, 1, 2]}],
           "meshes": [{"name": "Wedge", "primitives": [primitive]}] * (1 if shared else 2),
           "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.9, 0.3, 0.1, 1], "metallicFactor": 0}}],
           "accessors": [{"bufferView": 0, "componentType": 5126, "type": "VEC3", "count": 4},
                         {"bufferView": 1, "componentType": 5126, "type": "VEC3", "count": 4},
                         {"bufferView": 2, "componentType": 5121, "type": "SCALAR", "count": 12}],
           "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
                           {"buffer": 0, "byteOffset": 48, "byteLength": 48},
                           {"buffer": 0, "byteOffset": 96, "byteLength": 12}],
           "buffers": [{"byteLength": len(blob),
                        "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}]}
    name = "%s/wedges_%s%s.gltf" % (sys.argv[1], "pair" if shared else "apart", "_normals" if normals else "")
    open(name, "w").write(json.dumps(doc, indent=1))
PY
wedges_case() {  # suffix of the files (_normals: with NORMAL), then the tool's options
  suffix=$1; shift
  for copy in pair apart; do
    "$convert" "$@" --bounds --scene "$work/wedges_${copy}_scene.pov" "$work/wedges_$copy$suffix.gltf" \
      "$work/wedges_$copy.pov" > "$work/wedges_$copy.bounds"
    render_scene "wedges_${copy}_scene.pov" "wedges_$copy.png"
  done
  what="glTF wedges$suffix $*"
  [ "$(grep -c '^#declare Wedge_Mesh = ' "$work/wedges_pair.pov")" -eq 1 ] && [ "$(grep -c '^  matrix < ' "$work/wedges_pair.pov")" -eq 2 ] ||
    { echo "$what: the wedge is not declared once and placed twice" >&2; exit 1; }
  ! grep -q 'matrix' "$work/wedges_apart.pov" || { echo "$what: a mesh used once is placed by a matrix" >&2; exit 1; }
  cmp "$work/wedges_pair.bounds" "$work/wedges_apart.bounds"
  differing=$(compare -metric AE -fuzz 5% "$work/wedges_pair.png" "$work/wedges_apart.png" null: 2>&1 || true)
  [ "${differing%%.*}" -le 20 ] || { echo "$what: placed and applied differ in $differing pixels" >&2; exit 1; }
  orange=$(share "$work/wedges_pair.png" "r>0.3&&r>1.5*g&&g>1.5*b")
  [ "$orange" -ge 100 ] || { echo "$what: only $orange pixels of the wedges" >&2; exit 1; }
  pictures=$((pictures + 2))
}
wedges_case ""
wedges_case _normals --mesh2 --smooth
wedges_case "" --smooth

# The preview: a scene of its own in a temporary place, rendered at the size asked for.
"$convert" --smooth --mesh2 --y-up --preview "$work/preview.png" --size 200x150 "$work/torus.slp" "$work/torus.pov"
[ "$(identify -format %wx%h "$work/preview.png")" = 200x150 ] || { echo "preview has the wrong size"; exit 1; }
echo "end to end: 10 conversions matched, the example model matched, $((9 + pictures + 1)) scenes rendered, 1 preview"
