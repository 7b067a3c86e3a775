#!/usr/bin/env bash
# install_check.sh BUILD_DIR VERSION MODULE_DIR [MODULE...]
#
# Installs the build under a fresh prefix whose path holds a blank and an
# accented letter, then runs the installed programs from there: the tool's
# --version, an export, a compile and, when the tool's cairo module is among
# the MODULEs, a PNG map (the module must be found relative to the installed
# tool, not in the build tree), and the
# program itself with no display, which must write its six files. Each
# MODULE must sit in MODULE_DIR (relative to the prefix), where the programs
# look for it. The manual page, the completion and the documents must be
# there too.
set -euo pipefail

uso="usage: install_check.sh BUILD_DIR VERSION MODULE_DIR [MODULE...]"
build="${1:?$uso}"
version="${2:?$uso}"
module_dir="${3:?$uso}"
shift 3
unset DISPLAY WAYLAND_DISPLAY

lavoro="$(mktemp -d "${TMPDIR:-/tmp}/scenario-install.XXXXXX")"
trap 'rm -rf "$lavoro"' EXIT
prefix="$lavoro/prefisso città"
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/scenario bin/scenario-tool share/man/man1/scenario-tool.1 \
  share/bash-completion/completions/scenario-tool share/doc/scenario/README.md \
  share/doc/scenario/formats.md share/doc/scenario/THIRD-PARTY.txt; do
  [[ -f "$prefix/$file" ]] || fail "not installed: $file"
done
for module in "$@"; do
  [[ -f "$prefix/$module_dir/$module" ]] || fail "module not installed where the programs look: $module_dir/$module"
done

tool="$prefix/bin/scenario-tool"
got="$("$tool" --version)"
[[ "$got" == *"$version"* ]] || fail "installed scenario-tool --version printed \"$got\", not $version"

# From a folder of its own, away from the build tree.
mkdir "$lavoro/autore"
cd "$lavoro/autore"
"$tool" export -o sorgenti >/dev/null
"$tool" compile sorgenti/Ardena_VelmoraCle_linea.txt sorgenti/Ardena_VelmoraCle_4713-.txt -o compilato >/dev/null
"$tool" check compilato >/dev/null
if [[ " $* " == *" scenario_tool_cairo"* ]]; then
  "$tool" map compilato -o mappa.png >/dev/null
  [[ "$(head -c 8 mappa.png | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "mappa.png is not a PNG"
fi

# The program writes beside itself: here, the installed bin folder.
"$prefix/bin/scenario" 2>/dev/null || fail "the installed scenario ended with status $?"
for name in Ardena_VelmoraCle_linea.dat Ardena_VelmoraCle_4713.sim Ardena_VelmoraCle_4713.dat; do
  cmp -s "$prefix/bin/$name" "compilato/$name" || fail "the installed scenario's $name differs from the installed tool's"
done
written="$(find "$prefix/bin" -maxdepth 1 -type f ! -name scenario ! -name scenario-tool | wc -l)"
((written == 6)) || fail "the installed scenario left $written files beside itself, not 6"
echo "installed under \"$prefix\": the tool, its PNG map and the program work from there"
