#!/bin/sh
# Runs the web page's browser test against the page that ./quill web built.
#   browser_test.sh SOURCE_DIR BUILD_WEB QUILLRUN DEMOS_DIR [options of browser_test.mjs]
# Exits 77 (skipped) when the page has not been built.
set -eu
source_dir=$1
build_web=$2
shift 2
if [ ! -s "$build_web/quillmark.wasm" ] || [ ! -e "$build_web/boards/lattice.cdf" ]; then
    echo "the web page is not built (./quill web builds it): skipped"
    exit 77
fi
# The test's tools (a driver for the system chromium), installed once from the lock file.
if [ ! -d "$source_dir/web/test/node_modules/puppeteer-core" ]; then
    (cd "$source_dir/web/test" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$source_dir/tests/web/browser_test.mjs" "$build_web" "$@"
