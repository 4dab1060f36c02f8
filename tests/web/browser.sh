#!/usr/bin/env bash
# Runs the page's tests (page.test.js) in Chromium: the cases of tests/cases.txt that a
# page can run, against what they say (their fixtures made here by tests/lib.sh), and
# the page's own against the POSIX build of the same sources, which it builds with the
# host's compiler. puppeteer-core and axe-core (pinned in
# package-lock.json, test only) are installed under NPM_DIR when missing or when the lock
# file has changed; the browser is $FCW_CHROMIUM, or the chromium on the PATH. The page's
# screenshots are kept in SHOTS_DIR, its figures written to FIGURES_FILE.
# usage: browser.sh FCW_HTML NPM_DIR SHOTS_DIR FIGURES_FILE
set -u
page=$(realpath "$1")
mkdir -p "$2"
npm_dir=$(realpath "$2")
mkdir -p "$3"
shots=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

chromium=${FCW_CHROMIUM:-$(command -v chromium || command -v chromium-browser)}
if [ -z "$chromium" ]; then
    echo "FAIL: no chromium on the PATH (set FCW_CHROMIUM)"
    exit 1
fi
if ! cmp -s "$here/package-lock.json" "$npm_dir/package-lock.json" ||
    [ ! -e "$npm_dir/node_modules/puppeteer-core/package.json" ] || [ ! -e "$npm_dir/node_modules/axe-core/axe.min.js" ]; then
    cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
    # npm ci takes exactly what the lock file names, and checks each integrity hash.
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund) >"$work/npm.log" 2>&1 ||
        { cat "$work/npm.log"; echo "FAIL: npm ci"; exit 1; }
fi
cmake -S "$top" -B "$work/posix" -DCMAKE_BUILD_TYPE=Release >"$work/posix.log" 2>&1 &&
    cmake --build "$work/posix" --target fcw >>"$work/posix.log" 2>&1 ||
    { cat "$work/posix.log"; echo "FAIL: the POSIX build to compare with"; exit 1; }
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"
make_fixtures "$work/fixtures"
mkdir "$work/run"
NODE_PATH=$npm_dir/node_modules timeout 900 node "$here/page.test.js" "$page" "$work/posix/fcw" "$chromium" "$work/run" "$shots" \
    "$work/fixtures" "$npm_dir/node_modules/axe-core/axe.min.js" "$4"
