#!/usr/bin/env bash
# Packages the VS Code extension (editors/vscode): installs its node modules
# exactly as its package-lock.json names them, runs its grammar tests, and
# writes editors/vscode/scenario-<version>.vsix. Needs Node.js 20 and npm,
# and the npm registry the first time. When the tool is built
# (build/tools/scenario-tool), the tests also colour the sources it exports.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

samples=
if [[ -x build/tools/scenario-tool ]]; then
  samples=$(mktemp -d)
  trap 'rm -rf "$samples"' EXIT
  build/tools/scenario-tool export -o "$samples" >/dev/null
fi

cd editors/vscode
# No install scripts: nothing the package needs runs one.
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
SCENARIO_SAMPLES_DIR="$samples" npm test
rm -f scenario-*.vsix
npx --no-install vsce package --allow-missing-repository --skip-license </dev/null
ls "$root"/editors/vscode/scenario-*.vsix
