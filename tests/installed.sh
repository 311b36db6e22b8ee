#!/usr/bin/env bash
# The program as a user gets it: builds the Debian package from the release build, checks it with
# lintian, unpacks it into a scratch root and tries what it installed there: the batch tool on
# the bundled example, the manual pages, the desktop entry, the file type, bash completion, and
# the window, started on a virtual X server and closed as a window manager closes it. Last, the
# README's run command on a machine without a display.
# Usage: tests/installed.sh path/to/wm_delete        (from the top of the source tree)
set -euo pipefail
wm_delete=$(realpath "$1")
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset release >/dev/null
cmake --build --preset release
rm -f build/package/meshmill_*.deb
cpack --preset deb >/dev/null
debs=(build/package/meshmill_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one meshmill_<version>_amd64.deb" >&2; exit 1; }
deb=${debs[0]}

# Every tag, the pedantic ones too, fails the test unless it is allowed here, as one that lintian
# misreads:
# - spelling-error-in-binary "defaul": the first eight bytes of the help's "(default ...", which
#   the compiler builds from immediate values in the code; "H" and "L" are the next
#   instruction's bytes, no text of ours.
# - spelling-error-in-binary "ment": the last four bytes of the PLY keyword "element", which the
#   compiler compares as an immediate after "ele"; both programs hold the readers.
# - hardening-no-fortify-functions of the window: it is built with _FORTIFY_SOURCE=2 like the
#   tool, but none of its calls of memcpy, memmove, memset or read has a size known when
#   compiling, so none became a checked call, and lintian takes that for a build without it.
allowed='^I: meshmill: (spelling-error-in-binary defaul[A-Z] default \[usr/bin/meshmill-convert\]|spelling-error-in-binary ment meant \[usr/bin/meshmill(-convert)?\]|hardening-no-fortify-functions \[usr/bin/meshmill\])$'
status=0
report=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
tags=$(grep -E '^[EWIPX]: ' <<<"$report" | grep -Ev "$allowed" || true)
[ "$status" -eq 0 ] && [ -z "$tags" ] || { printf '%s\n' "$report" >&2; echo "lintian reports the tags above" >&2; exit 1; }

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr

# The batch tool on the example that comes with the package.
"$usr/bin/meshmill-convert" --rotate --smooth "$usr/share/doc/meshmill/examples/turned_part.slp" "$work/part.pov"
cmp examples/turned_part_smooth.pov "$work/part.pov"
grep -q "Permission is hereby granted" "$usr/share/doc/meshmill/copyright" || { echo "no licence in copyright" >&2; exit 1; }
for doc in README.md copyright changelog.gz examples/scene.pov docs/usage.md docs/window.png; do
  [ -s "$usr/share/doc/meshmill/$doc" ] || { echo "missing share/doc/meshmill/$doc" >&2; exit 1; }
done

# Manual pages render without a warning.
for page in meshmill meshmill-convert; do
  warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page.1: $warnings" >&2; exit 1; }
done

# The desktop entry is valid and claims no file type: the window takes no file to open. The type
# file still declares the render files, so that file managers tell them.
desktop-file-validate "$usr/share/applications/meshmill.desktop"
grep -qx "Name=Convert Solids" "$usr/share/applications/meshmill.desktop"
! grep -q "^MimeType=" "$usr/share/applications/meshmill.desktop" || { echo "the desktop entry claims a file type" >&2; exit 1; }
mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/meshmill.xml" "$work/mime/packages/"
XDG_DATA_HOME=$work update-mime-database "$work/mime"
type=$(sed -n 's/^ *<mime-type type="\([^"]*\)">$/\1/p' "$usr/share/mime/packages/meshmill.xml")
[ -n "$type" ] || { echo "no type in meshmill.xml" >&2; exit 1; }
grep -qx "50:$type:\*\.slp" "$work/mime/globs2" || { echo "no *.slp glob for $type" >&2; exit 1; }
[ -s "$usr/share/icons/hicolor/scalable/apps/meshmill.svg" ] || { echo "no icon" >&2; exit 1; }

# Bash completion: options after a hyphen, Render files for the input, POV-Ray files for the output.
completion=$(cd examples && bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  try() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    _meshmill_convert meshmill-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "[${COMPREPLY[*]}]"
  }
  try meshmill-convert --s
  try meshmill-convert --smooth t
  try meshmill-convert --manip t turned_part.slp t
  try meshmill-convert --manip ""' _ "$usr/share/bash-completion/completions/meshmill-convert")
expected="[--smooth --scene --size --strict]
[turned_part.slp]
[turned_part_flat.pov turned_part_smooth.pov]
[]"
[ "$completion" = "$expected" ] || { printf 'completion gave:\n%s\n' "$completion" >&2; exit 1; }

# The window: it must come up as "Convert Solids" and end with status 0 when it is closed.
window() {
  local exe=$1 wm_delete=$2 pid id status=0
  QT_QPA_PLATFORM=xcb "$exe" &
  pid=$!
  id=$(timeout 30 xdotool search --sync --name '^Convert Solids$' | head -n 1) || true
  if [ -z "$id" ]; then
    kill "$pid" 2>/dev/null || true
    echo "no Convert Solids window appeared" >&2
    return 1
  fi
  "$wm_delete" "$id"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "the window did not close" >&2
    return 1
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "meshmill ended with status $status" >&2; return 1; }
}
xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
  bash -c "$(declare -f window); "'window "$@"' _ "$usr/bin/meshmill" "$wm_delete"

# Without a display the run command converts the example, and the command it prints renders it.
run_output=$(env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/run.sh 2>&1)
grep -q "^run: no display" <<<"$run_output" || { echo "run.sh did not say that there is no display" >&2; exit 1; }
result=$(sed -n 's/^result: //p' <<<"$run_output")
cmp examples/turned_part_smooth.pov "$result"
render=$(sed -n 's/^render it: //p' <<<"$run_output")
rm -f "$(dirname "$result")/scene.png"
(eval "$render") > "$work/render.log" 2>&1 || { cat "$work/render.log" >&2; exit 1; }
[ -s "$(dirname "$result")/scene.png" ] || { echo "the printed POV-Ray command made no picture" >&2; exit 1; }

echo "installed: $(basename "$deb") unpacked, example converted, pages, desktop entry, file type, completion and window checked; run.sh without a display converted and rendered the example"
