#!/bin/sh
# Fails when code outside the engine (src/sources) and the client (src/net)
# calls the HTTP client itself: every request goes through the engine's,
# with its headers, redaction, limits, retries and texts.
# Usage: http_calls.sh <source tree with a src folder>
set -eu
root=${1:?usage: http_calls.sh <source tree>}
found=$(cd "$root" && grep -rnE 'net::http_|\bhttp_(get|post_form)\(' src \
    --include='*.cpp' --include='*.h' | grep -vE '^src/(sources|net)/' || true)
if [ -n "$found" ]; then
    echo "HTTP requests outside src/sources and src/net:"
    echo "$found"
    exit 1
fi
