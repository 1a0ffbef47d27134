#!/usr/bin/env bash
# The page API package (types/): with the TypeScript and playwright-core
# pinned in types/package-lock.json (installed into <work dir>, inside the
# build tree):
#  1. the generated files (browser stand-in, error table) match their sources;
#  2. the package's version is the client's (project() in CMakeLists.txt);
#  3. the sample page type-checks against types/veloria-shell.d.ts, and the
#     declared members are the ones the page scripts define;
#  4. `npm pack` makes the package, which installs offline into a scratch
#     project where the sample page type-checks against it;
#  5. the sample page, compiled, runs in headless Chromium on the browser
#     stand-in from the package, and the stand-in's answers are checked.
#   tests/types/check_types.sh <work dir>
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: check_types.sh <work dir>}
command -v npm >/dev/null || { echo "npm is missing (scripts/install-deps)" >&2; exit 1; }
[ -x /usr/bin/chromium ] || { echo "chromium is missing (scripts/install-deps)" >&2; exit 1; }
mkdir -p "$work"
if ! cmp -s "$src/types/package-lock.json" "$work/package-lock.json" || [ ! -x "$work/node_modules/.bin/tsc" ]; then
  cp "$src/types/package.json" "$src/types/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
tsc="$work/node_modules/.bin/tsc"

echo "== generated files"
node "$src/scripts/page-api-files.mjs" --check

echo "== version"
client=$(sed -n 's/^project(veloria VERSION \([^ )]*\).*/\1/p' "$src/CMakeLists.txt")
package=$(node -p "require('$src/types/package.json').version")
lock=$(node -p "require('$src/types/package-lock.json').version")
[ -n "$client" ] && [ "$client" = "$package" ] && [ "$client" = "$lock" ] || {
  echo "the client is $client, types/package.json says $package, its lock file $lock" >&2; exit 1; }
echo "client and package: $client"

echo "== declarations"
"$tsc" --version
"$tsc" -p "$src/tests/types/tsconfig.json"
node "$src/tests/types/api_members.mjs" "$work/node_modules/typescript"

echo "== npm pack, install, type check"
rm -rf "$work/pack" "$work/scratch"
mkdir -p "$work/pack" "$work/scratch"
(cd "$src/types" && npm pack --pack-destination "$work/pack" --loglevel=error >/dev/null)
tarball=$(ls "$work"/pack/*.tgz)
name=$(node -p "require('$src/types/package.json').name")
[ "$(basename "$tarball")" = "brightmere-veloria-shell-types-$client.tgz" ] || { echo "unexpected $tarball" >&2; exit 1; }
tar -tzf "$tarball" | sort > "$work/pack/contents"
printf '%s\n' package/README.md package/package.json package/veloria-shell-browser.js package/veloria-shell.d.ts \
  | diff - "$work/pack/contents"
cd "$work/scratch"
echo '{"name": "scratch-game", "version": "0.0.0", "private": true}' > package.json
npm install --offline --no-audit --no-fund --loglevel=error "$tarball"
cp "$src/tests/types/sample_page.ts" .
cat > tsconfig.json <<JSON
{
  "compilerOptions": {
    "strict": true, "noEmit": true, "target": "ES2022", "module": "ES2022",
    "lib": ["ES2022", "DOM"], "types": ["$name"]
  },
  "files": ["sample_page.ts"]
}
JSON
"$tsc" -p tsconfig.json
echo "the sample page type-checks against the installed $(basename "$tarball")"

echo "== browser stand-in in headless Chromium"
"$tsc" -p tsconfig.json --noEmit false --outDir "$work/scratch/out"
node "$src/tests/types/stand_in_browser.mjs" "$work" "$work/scratch/out/sample_page.js" \
  "$work/scratch/node_modules/$name/veloria-shell-browser.js"
