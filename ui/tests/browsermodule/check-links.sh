#!/bin/sh
# check-links.sh MODULE [PROGRAM]: the module needs the web engine's widgets
# library; the program (when given) needs no web engine library at all and
# exports its symbols for the module.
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
    if ! readelf --dyn-syms -W "$program" | grep -q 'BrowserModule'; then
        echo "FAIL: $program does not export its symbols for the module"
        status=1
    fi
    if [ ! -f "$(dirname "$program")/$(basename "$module")" ]; then
        echo "FAIL: the module is not beside $program"
        status=1
    fi
fi
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
