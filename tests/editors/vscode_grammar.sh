#!/usr/bin/env bash
# vscode_grammar.sh EXTENSION_DIR WORK_DIR SCENARIO_TOOL
# Runs the extension's tests (EXTENSION_DIR/test: the grammars, the client's
# wiring) with node's test runner. The node modules come from the extension's
# package-lock.json, installed with `npm ci` into WORK_DIR/node_modules the
# first time and again only when the lock file changes; the embedded
# scenario's sources are exported by SCENARIO_TOOL for the test that colours
# them.
set -euo pipefail
extension=$1
work=$2
tool=$3

for program in node npm; do
  if ! command -v "$program" >/dev/null; then
    echo "vscode_grammar: $program is not installed; the VS Code grammar tests need Node.js 20 and npm" >&2
    exit 1
  fi
done

lock="$extension/package-lock.json"
stamp="$work/node_modules/.lock-sha256"
wanted=$(sha256sum "$lock" | cut -d' ' -f1)
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$wanted" ]]; then
  # Installed beside and moved into place whole, so that an install cut
  # short leaves no half folder that looks installed.
  fresh="$work.install-$$"
  rm -rf "$fresh"
  mkdir -p "$fresh"
  trap 'rm -rf "$fresh"' EXIT
  cp "$extension/package.json" "$lock" "$fresh/"
  (cd "$fresh" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error)
  echo "$wanted" >"$fresh/node_modules/.lock-sha256"
  rm -rf "$work"
  mv "$fresh" "$work"
  trap - EXIT
fi

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
"$tool" export -o "$samples" >/dev/null

# NODE_PATH: the test's require() finds the modules installed above (a
# node_modules of the extension's own, from `npm ci` there, is found first).
NODE_PATH="$work/node_modules" SCENARIO_SAMPLES_DIR="$samples" node --test "$extension/test/grammar.test.js" "$extension/test/extension.test.js"
