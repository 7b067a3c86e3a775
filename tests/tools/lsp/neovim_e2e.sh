#!/usr/bin/env bash
# The language server end to end in a real editor: Neovim, headless, opens
# the embedded train source with a mistake typed into one station line and
# must show the server's diagnostic on that line, and a hover on a station
# line must tell its cells and kilometre. A machine without Neovim fails:
# the check is part of the suite, never skipped.
# Usage: neovim_e2e.sh SCENARIO_TOOL
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v nvim >/dev/null || { echo "neovim_e2e: nvim is not installed (apt-get install neovim)" >&2; exit 1; }
work=$(mktemp -d)
trap '[[ $BASHPID == "$$" ]] && rm -rf "$work"' EXIT

"$tool" export -o "$work" >/dev/null
train="$work/Ardena_VelmoraCle_4713-.txt"
# The station LUNESCO at 16900 m moved to 16925 m: not a multiple of 50.
line=$(grep -n "LUNESCO" "$train" | cut -d: -f1)
sed -i "${line}s/16900/16925/" "$train"
grep -q "16925" "$train" || { echo "neovim_e2e: the fixture's station line was not found" >&2; exit 1; }
# A hover on the first station (ARDENA).
hover=$(( $(grep -n "ARDENA" "$train" | head -1 | cut -d: -f1) - 1 ))

export SCENARIO_TOOL="$tool" RESULT_FILE="$work/result.txt" HOVER_LINE="$hover"
timeout 120 nvim --headless --clean -n "$train" -c "luafile $here/neovim_client.lua" >"$work/nvim.log" 2>&1 || true
if [[ ! -s $work/result.txt ]]; then
  echo "neovim_e2e: Neovim wrote no result; its output:" >&2
  cat "$work/nvim.log" >&2
  exit 1
fi
cat "$work/result.txt"
status=0
want=$((line - 1))
grep -q "^D ${want}:[0-9]*:8:" "$work/result.txt" ||
  { echo "neovim_e2e: no diagnostic with code 8 on line $want (0-based) of the train source" >&2; status=1; }
if grep -v "^D ${want}:" "$work/result.txt" | grep -q "^D "; then
  echo "neovim_e2e: a diagnostic on another line" >&2
  status=1
fi
grep -q "^H .*cell.*km " "$work/result.txt" ||
  { echo "neovim_e2e: the hover does not tell the station's cells and kilometre" >&2; status=1; }
exit $status
