#!/usr/bin/env bash
# The bash completion of the source tree: what it offers after each kind of word, among files of
# every kind and case.
# Usage: tests/completion.sh path/to/meshmill-convert.bash
set -euo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.slp B.SLP c.Stl d.stl e.pov F.POV g.png h.JPG i.jpeg j.tga k.ppm l.bmp m.exr n.hdr o.txt p.obj
mkdir q

got=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  try() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    _meshmill_convert meshmill-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "$(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")"
  }
  try meshmill-convert --o
  try meshmill-convert --j
  try meshmill-convert -h
  try meshmill-convert ""
  try meshmill-convert a.slp ""
  try meshmill-convert a.slp e.pov ""
  try meshmill-convert --scene ""
  try meshmill-convert --preview ""
  try meshmill-convert --output-dir ""
  try meshmill-convert --jobs 4 ""
  try meshmill-convert --color 1 1 1 ""
  try meshmill-convert --size 10x10 --scene s.pov a.slp ""
  try meshmill-convert --output-dir q a.slp ""
  try meshmill-convert -j ""
  try meshmill-convert -- -x ""
  try meshmill-convert --up ""
  try meshmill-convert --keep' _ "$completion")

expected="--output-dir 
--jobs --json 
-h 
B.SLP a.slp c.Stl d.stl p.obj q 
F.POV e.pov q 
 
F.POV e.pov q 
g.png h.JPG i.jpeg j.tga k.ppm l.bmp m.exr n.hdr q 
q 
B.SLP a.slp c.Stl d.stl p.obj q 
B.SLP a.slp c.Stl d.stl p.obj q 
F.POV e.pov q 
B.SLP a.slp c.Stl d.stl p.obj q 
 
F.POV e.pov q 
y z 
--keep-axes "
[ "$got" = "$expected" ] || { diff <(echo "$expected") <(echo "$got") >&2; exit 1; }
echo "completion: options, inputs, outputs, pictures and folders as expected"
