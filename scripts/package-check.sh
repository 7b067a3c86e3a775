#!/usr/bin/env bash
# Checks the packages scripts/package.sh made (packages/), as a user would
# meet them. Run as root on Debian: it installs the .deb and removes it again.
#   - the .deb: dpkg -i, then apt-get install -f for what it depends on;
#     scenario-tool --version, its manual pages (man -w, in English and in
#     Italian), an export, a compile
#     and a PNG map from a temporary folder with the installed tool (the map
#     needs the drawing module, found relative to /usr/bin); then dpkg -r,
#     so that nothing later finds an installed copy;
#   - the .zip: one folder scenario-<version>-windows/ with the two programs,
#     LEGGIMI.txt (UTF-8 with a byte order mark, CR LF) and THIRD-PARTY.txt;
#     both programs carry their version information; unpacked into a folder
#     whose name holds a blank and an accented letter, scenario-tool.exe
#     --version and scenario.exe run there under Wine, and scenario.exe
#     writes its six files beside itself.
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(sed -n 's/^project(scenario VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
fail() { echo "package-check: $*" >&2; exit 1; }
deb="$(ls packages/scenario_"$version"_*.deb)"
zip="packages/scenario-$version-windows.zip"
[[ -f "$zip" ]] || fail "no $zip: run scripts/package.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/scenario-package.XXXXXX")"
installed=0
cleanup() {
  if ((installed)); then dpkg -r scenario >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== $deb"
dpkg-deb -f "$deb" Package Version Section Depends Recommends
if dpkg-deb -f "$deb" Depends | grep -qE 'cairo|fontconfig|fltk|libx11'; then
  fail "the .deb depends on a library only a module loads"
fi
installed=1
dpkg -i "$deb" >/dev/null || true
DEBIAN_FRONTEND=noninteractive apt-get install -f -y -qq >/dev/null
[[ "$(dpkg-query -W -f='${Status}' scenario)" == "install ok installed" ]] || fail "the .deb did not install"
got="$(scenario-tool --version)"
[[ "$got" == *"$version"* ]] || fail "scenario-tool --version printed \"$got\""
echo "scenario-tool --version: $got"
echo "manual page: $(man -w scenario-tool)"
italian_page="$(man -L it -w scenario-tool)"
[[ "$italian_page" == */it/man1/* ]] || fail "no Italian manual page: man -L it found $italian_page"
echo "Italian manual page: $italian_page"
(
  mkdir "$work/autore" && cd "$work/autore"
  scenario-tool export -o sorgenti >/dev/null
  scenario-tool compile sorgenti/Ardena_VelmoraCle_linea.txt sorgenti/Ardena_VelmoraCle_4713-.txt -o compilato
  scenario-tool check compilato >/dev/null
  scenario-tool map compilato -o mappa.png >/dev/null
  [[ "$(head -c 8 mappa.png | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "mappa.png is not a PNG"
)
echo "the installed tool exported, compiled, checked and drew a PNG map"
dpkg -r scenario >/dev/null
installed=0
! command -v scenario-tool >/dev/null || fail "scenario-tool is still installed after dpkg -r"

echo "== $zip"
top="scenario-$version-windows"
expected="$(printf '%s\n' "$top/LEGGIMI.txt" "$top/THIRD-PARTY.txt" "$top/scenario-tool.exe" "$top/scenario.exe")"
listed="$(python3 -c 'import sys, zipfile; print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")"
[[ "$listed" == "$expected" ]] || fail "the zip holds:"$'\n'"$listed"
place="$work/prova città"
mkdir "$place"
python3 -m zipfile -e "$zip" "$place"
folder="$place/$top"
[[ "$(head -c 3 "$folder/LEGGIMI.txt" | od -An -tx1 | tr -d ' \n')" == efbbbf ]] || fail "LEGGIMI.txt has no byte order mark"
if grep -q $'[^\r]$' "$folder/LEGGIMI.txt" || grep -q $'^$' "$folder/LEGGIMI.txt"; then fail "LEGGIMI.txt has a line not ended by CR LF"; fi
for exe in scenario scenario-tool; do
  x86_64-w64-mingw32-objdump -h "$folder/$exe.exe" | grep -q ' \.rsrc ' || fail "$exe.exe has no resource section"
  # The version strings are UTF-16 in the resource.
  strings -el "$folder/$exe.exe" | grep -qx "$version" || fail "$exe.exe carries no version $version"
  strings -el "$folder/$exe.exe" | grep -qx "$exe.exe" || fail "$exe.exe carries no OriginalFilename"
done
echo "both executables carry version $version in their resources"

export WINEPREFIX="$PWD/build-win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
fi
cd "$folder"
got="$(wine ./scenario-tool.exe --version | tr -d '\r')"
[[ "$got" == *"$version"* ]] || fail "scenario-tool.exe --version printed \"$got\""
echo "scenario-tool.exe --version in \"$folder\": $got"
status=0
wine ./scenario.exe 2>"$work/scenario.err" || status=$?
((status == 0)) || { cat "$work/scenario.err"; fail "scenario.exe ended with status $status"; }
for name in Ardena_VelmoraCle_linea.dat Ardena_VelmoraCle_4713.sim Ardena_VelmoraCle_4713.dat \
  Ardena_VelmoraCle_4713_scheda_treno.txt Ardena_VelmoraCle_4713_rallentamenti.txt Ardena_VelmoraCle_4713_note.txt; do
  [[ -s "$name" ]] || fail "scenario.exe did not write $name beside itself"
done
echo "scenario.exe in \"$folder\": status 0, its six files beside it"
