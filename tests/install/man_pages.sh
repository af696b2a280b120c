#!/usr/bin/env bash
# Every manual page renders without a warning, with groff's checks and with man's own.
# usage: man_pages.sh PAGE...
set -uo pipefail
status=0
for page in "$@"; do
    out=$( { groff -man -ww -z "$page"; MANWIDTH=80 man --warnings -l "$page" >/dev/null; } 2>&1)
    if [ -n "$out" ]; then
        echo "FAIL: $page" >&2
        echo "$out" >&2
        status=1
    else
        echo "ok: $page"
    fi
done
exit $status
