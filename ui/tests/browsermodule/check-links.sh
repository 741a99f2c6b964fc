#!/bin/sh
# check-links.sh MODULE [PROGRAM]: the module needs the web engine's widgets
# library; the program (when given) needs no web engine library at all and
# exports what the module takes from it, and no more.
set -u
module=$1
program=${2:-}
status=0
if ! readelf -d "$module" | grep -q 'NEEDED.*libQt6WebEngineWidgets'; then
    echo "FAIL: $module does not need the web engine's widgets library"
    status=1
fi
if [ -n "$program" ]; then
    if readelf -d "$program" | grep 'NEEDED.*WebEngine'; then
        echo "FAIL: $program loads the web engine at its start"
        status=1
    fi
    # It exports every symbol of ours the module takes from it, and not
    # every symbol it has.
    wanted=$(mktemp)
    exported=$(mktemp)
    /usr/bin/python3 -SE "$(dirname "$0")/../../../cmake/velmora_browser_exports.py" nm "$module" "$wanted"
    nm -D --defined-only --format=posix "$program" | cut -d' ' -f1 | sed 's/@.*//' | sort -u > "$exported"
    missing=$(sed -n 's/^  \(.*\);$/\1/p' "$wanted" | sort -u | comm -23 - "$exported")
    if [ "$(grep -c ';$' "$wanted")" -lt 5 ]; then
        echo "FAIL: the module takes fewer symbols from the program than it does (the list is wrong)"
        status=1
    fi
    if [ -n "$missing" ]; then
        echo "FAIL: $program does not export what the module takes from it:"
        echo "$missing"
        status=1
    fi
    if [ "$(wc -l < "$exported")" -gt 1000 ]; then
        echo "FAIL: $program exports $(wc -l < "$exported") symbols, every one it has"
        status=1
    fi
    rm -f "$wanted" "$exported"
    if [ ! -f "$(dirname "$program")/$(basename "$module")" ]; then
        echo "FAIL: the module is not beside $program"
        status=1
    fi
fi
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
