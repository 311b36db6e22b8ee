#!/usr/bin/env bash
# Two builds of the batch tool side by side: the same inputs and modes, run in interleaved rounds
# on one processor, so that both meet the same state of the machine. Prints per input and mode
# the median time of each and the median of the per-round ratios NEW / OLD.
#
#   scripts/bench_compare.sh OLD_CONVERTER NEW_CONVERTER [ROUNDS [CPU]]
#
# The inputs are generated into TMPDIR (tmpfs is best): a torus as a render file (six decimals)
# and the same torus as ASCII and binary STL written by OLD itself; the outputs go to /dev/null.
set -euo pipefail
old=$1 new=$2 rounds=${3:-11} cpu=${4:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C awk -v shape=torus -v n=640 -v m=320 -f "$here/tests/tools/make_mesh.awk" > "$work/torus.slp"
# An ASCII STL of the same corners, and a binary one of their floats.
python3 - "$work/torus.slp" "$work/torus.stl" "$work/torus_binary.stl" <<'EOF'
import struct, sys
src, ascii_out, binary_out = sys.argv[1:4]
facets, corners = [], []
for line in open(src, encoding="ascii"):
    words = line.split()
    if words and words[0] == "vertex":
        corners.append(words[1:4])
        if len(corners) == 3:
            facets.append(corners)
            corners = []
with open(ascii_out, "w", newline="\n") as f:
    f.write("solid torus\n")
    for c in facets:
        f.write(" facet normal 0 0 0\n  outer loop\n")
        for v in c:
            f.write("   vertex %s %s %s\n" % tuple(v))
        f.write("  endloop\n endfacet\n")
    f.write("endsolid torus\n")
with open(binary_out, "wb") as f:
    f.write(b"\0" * 80 + struct.pack("<I", len(facets)))
    for c in facets:
        f.write(struct.pack("<3f", 0, 0, 0))
        for v in c:
            f.write(struct.pack("<3f", *map(float, v)))
        f.write(b"\0\0")
EOF

modes=("" "--smooth" "--rotate --manip texture{T}" "--mesh2" "--mesh2 --smooth")
inputs=(torus.slp torus.stl torus_binary.stl)

run() {  # seconds of one conversion
  local converter=$1 input=$2 mode=$3 start end
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  taskset -c "$cpu" "$converter" $mode "$work/$input" /dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

printf '%-18s %-28s %10s %10s %8s\n' input mode "old ms" "new ms" new/old
for input in "${inputs[@]}"; do
  for mode in "${modes[@]}"; do
    olds=() news=() ratios=()
    for ((r = 0; r < rounds; r++)); do
      if ((r % 2 == 0)); then o=$(run "$old" "$input" "$mode"); n=$(run "$new" "$input" "$mode")
      else n=$(run "$new" "$input" "$mode"); o=$(run "$old" "$input" "$mode"); fi
      olds+=("$o") news+=("$n") ratios+=("$(awk -v a="$n" -v b="$o" 'BEGIN { printf "%.4f", a / b }')")
    done
    median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    printf '%-18s %-28s %10.1f %10.1f %8.3f\n' "$input" "${mode:-flat}" \
      "$(awk -v u="$(median "${olds[@]}")" 'BEGIN { print u / 1000 }')" \
      "$(awk -v u="$(median "${news[@]}")" 'BEGIN { print u / 1000 }')" "$(median "${ratios[@]}")"
  done
done
