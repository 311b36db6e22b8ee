#!/usr/bin/env bash
# The README's command line for a batch over several machines, run with GNU parallel on this
# machine alone (":" in the machine list): every output must be the direct conversion's, byte for
# byte, a failing file must fail only its own run, and the inputs must stay.
# Usage: tests/parallel.sh path/to/meshmill-convert path/to/tests/data
set -euo pipefail
tool=$(realpath "$1")
data=$(realpath "$2")
command -v parallel >/dev/null || { echo "parallel: GNU parallel is not installed" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH=$(dirname "$tool"):$PATH HOME=$work
cd "$work"

mkdir -p models/other
for i in $(seq -w 1 12); do cp "$data/pyramid.stl" "models/part$i.stl"; done
cp "$data/binary/colors.stl" models/colors.stl
cp "$data/binary/pyramid.stl" models/other/part01.stl  # the name of a file in another folder
printf 'solid cut\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n' > models/broken.stl
echo : > machines
find models -type f | sort | xargs md5sum > inputs.md5

status=0
parallel --sshloginfile machines --transferfile {} --return {.}.pov --cleanup \
    meshmill-convert {} {.}.pov ::: models/*.stl models/other/*.stl </dev/null >log 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat log >&2; echo "parallel ended with $status, not 1 (one failed run)" >&2; exit 1; }
md5sum --quiet -c inputs.md5

count=0
for input in models/*.stl models/other/*.stl; do
  [ "$input" = models/broken.stl ] && continue
  meshmill-convert "$input" direct.pov
  cmp direct.pov "${input%.stl}.pov" || { echo "${input%.stl}.pov differs from the direct conversion" >&2; exit 1; }
  count=$((count + 1))
done
[ "$count" -eq 14 ] || { echo "compared $count outputs, not 14" >&2; exit 1; }
echo "parallel: $count outputs as converted directly, the broken file failed alone, inputs unchanged"
