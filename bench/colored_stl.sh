#!/usr/bin/env bash
# Peak memory and time of converting binary STL files with facet colours, against the same
# corners without colours: one colour then another for every later facet ("first"), the 32,768
# colours in turn ("cycle"), one colour ("single") and none. Best of ROUNDS runs each.
#
#   bench/colored_stl.sh CONVERTER GENERATOR [FACETS [ROUNDS [OPTIONS...]]]
#
# CONVERTER is meshmill-convert, GENERATOR make_colored_stl (both built with the bench). The
# files go to TMPDIR (tmpfs is best), the output to /dev/null.
set -euo pipefail
convert=$1 generate=$2 facets=${3:-4000000} rounds=${4:-5}
shift $(($# < 4 ? $# : 4))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-8s %10s %12s %14s\n' kind seconds "peak KB" "ns per facet"
for kind in none single first cycle; do
  "$generate" "$kind" "$facets" "$work/$kind.stl"
  best_s='' best_kb=''
  for _ in $(seq "$rounds"); do
    read -r s kb < <( { /usr/bin/time -f '%e %M' "$convert" "$@" "$work/$kind.stl" /dev/null; } 2>&1 >/dev/null | tail -1)
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    if [ -z "$best_kb" ] || [ "$kb" -gt "$best_kb" ]; then best_kb=$kb; fi
  done
  printf '%-8s %10s %12s %14s\n' "$kind" "$best_s" "$best_kb" "$(awk -v s="$best_s" -v n="$facets" 'BEGIN { printf "%.0f", s * 1e9 / n }')"
  rm "$work/$kind.stl"
done
