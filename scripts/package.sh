#!/usr/bin/env bash
# The packages, on Debian: the .deb from the Linux build (build/) and the
# Windows .zip from the mingw build (build-win/), both into packages/.
#   bash scripts/package.sh          both
#   bash scripts/package.sh deb      the .deb alone
#   bash scripts/package.sh zip      the .zip alone
# The .deb depends only on what the programs load at start (the C library:
# they carry their own C++ library); what the window's and the drawing's
# modules load is recommended, since each is loaded only when used. Both
# lists come from dpkg-shlibdeps run on the files themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-all}"
case "$what" in all | deb | zip) ;; *) echo "usage: package.sh [deb|zip]" >&2; exit 2 ;; esac

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
out="$PWD/packages"
mkdir -p "$out"

if [[ "$what" != zip ]]; then
  bash scripts/install-deps.sh
  echo "== the .deb (build)"
  # An existing build/ keeps its settings (CI's has warnings as errors).
  # The prefix the package installs into, so that the manual page names
  # the documents where the package puts them.
  cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
  cmake --build build -j"$(nproc)" --target scenario scenario-tool scenario-tool-texts
  programs=("$PWD/build/src/scenario" "$PWD/build/tools/scenario-tool")
  modules=()
  for module in "$PWD/build/src/scenario_window.so" "$PWD/build/tools/scenario_tool_cairo.so"; do
    [[ -f "$module" ]] && modules+=("$module")
  done
  # dpkg-shlibdeps wants a source package's control file: a bare one in a
  # folder of its own.
  shlibs="$(mktemp -d)"
  trap 'rm -rf "$shlibs"' EXIT
  mkdir "$shlibs/debian"
  printf 'Source: scenario\n\nPackage: scenario\nArchitecture: any\n' >"$shlibs/debian/control"
  fields="$(cd "$shlibs" && dpkg-shlibdeps -O -dDepends "${programs[@]}" ${modules[@]:+-dRecommends} "${modules[@]}")"
  depends="$(sed -n 's/^shlibs:Depends=//p' <<<"$fields")"
  recommends="$(sed -n 's/^shlibs:Recommends=//p' <<<"$fields")"
  [[ -n "$depends" ]] || { echo "dpkg-shlibdeps found no dependency of the programs"; exit 1; }
  echo "Depends: $depends"
  echo "Recommends: $recommends"
  cpack --config build/CPackConfig.cmake -G DEB -B "$out/deb" \
    -D CPACK_DEBIAN_PACKAGE_DEPENDS="$depends" -D CPACK_DEBIAN_PACKAGE_RECOMMENDS="$recommends" >/dev/null
  mv "$out"/deb/*.deb "$out/"
  rm -rf "$out/deb"
fi

if [[ "$what" != deb ]]; then
  bash scripts/install-deps.sh --windows
  echo "== the .zip (build-win)"
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    "${launcher[@]}" >/dev/null
  cmake --build build-win -j"$(nproc)" --target scenario scenario-tool
  cpack --config build-win/CPackConfig.cmake -G ZIP -B "$out/zip" >/dev/null
  mv "$out"/zip/*.zip "$out/"
  rm -rf "$out/zip"
fi
echo "packages:"
find "$out" -maxdepth 1 \( -name "*.deb" -o -name "*.zip" \) -printf "  %p\n" | sort
