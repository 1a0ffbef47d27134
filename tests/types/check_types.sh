#!/usr/bin/env bash
# Type-checks the sample page against types/veloria-shell.d.ts with the
# TypeScript pinned in types/package-lock.json (installed into <work dir>,
# inside the build tree), then compares the declared members with the ones
# the page scripts really define.
#   tests/types/check_types.sh <work dir>
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: check_types.sh <work dir>}
command -v npm >/dev/null || { echo "npm is missing (scripts/install-deps)" >&2; exit 1; }
mkdir -p "$work"
if ! cmp -s "$src/types/package-lock.json" "$work/package-lock.json" || [ ! -x "$work/node_modules/.bin/tsc" ]; then
  cp "$src/types/package.json" "$src/types/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
"$work/node_modules/.bin/tsc" --version
"$work/node_modules/.bin/tsc" -p "$src/tests/types/tsconfig.json"
node "$src/tests/types/api_members.mjs" "$work/node_modules/typescript"
