#!/usr/bin/env bash
# A small X desktop for the tray and window-manager tests, as a ctest
# fixture: Xvfb on a free display, openbox as window manager and trayer as
# the system tray (XEmbed). Writes the display (":N") to <dir>/display.
#   xdesktop-fixture.sh start|stop <dir>
set -euo pipefail
action=${1:?start|stop}; dir=${2:?dir}
# Waits scale like the tests' own (scaled_count).
source "$(dirname "$0")/../support/timescale.sh"

# Running and not yet a zombie waiting for its reaper.
alive() { [ -r "/proc/$1/stat" ] && ! grep -q ') Z ' "/proc/$1/stat"; }

stop_all() {
  for name in trayer openbox xvfb; do
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    if alive "$pid"; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq "$(scaled_count 30)"); do alive "$pid" || break; sleep 0.05; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/$name.pid"
  done
  rm -f "$dir/display"
}

if [ "$action" = stop ]; then
  stop_all
  exit 0
fi

mkdir -p "$dir"

# One attempt: Xvfb, openbox and trayer; 0 once the tray owns its selection.
# -noreset: without it the server resets whenever its last client leaves
# (a probe below, openbox before it is settled), and a client that connects
# during the reset is refused.
start_once() {
  stop_all
  : >"$dir/xvfb.number"
  # -displayfd: the server picks a free display and prints its number.
  # -r: no key repeat; on a starved machine a typed key's release can come
  # late enough for the server to repeat it ("I  pressed").
  setsid Xvfb -displayfd 1 -noreset -r -nolisten tcp -screen 0 800x600x24 >"$dir/xvfb.number" 2>"$dir/xvfb.err" </dev/null &
  echo $! >"$dir/xvfb.pid"
  # Up to 25 s (scaled) each for the server and the tray: a loaded two-core
  # machine starts them slowly.
  local deadline=$((SECONDS + $(scaled_count 25)))
  while [ $SECONDS -lt $deadline ]; do [ -s "$dir/xvfb.number" ] && break; sleep 0.1; done
  local number
  number=$(tr -d '[:space:]' <"$dir/xvfb.number")
  if [ -z "$number" ]; then echo "Xvfb did not start:" >&2; cat "$dir/xvfb.err" >&2; return 1; fi
  export DISPLAY=":$number"

  setsid openbox --sm-disable >"$dir/openbox.out" 2>&1 </dev/null &
  echo $! >"$dir/openbox.pid"
  setsid trayer --edge top --align right --widthtype request --height 40 --SetDockType true \
    --transparent false --tint 0x404040 --expand true >"$dir/trayer.out" 2>&1 </dev/null &
  echo $! >"$dir/trayer.pid"

  # Ready once the tray owns the system-tray selection of screen 0.
  deadline=$((SECONDS + $(scaled_count 25)))
  while [ $SECONDS -lt $deadline ]; do
    if /usr/bin/python3 - <<'PY' 2>/dev/null
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
PY
    then
      echo "$DISPLAY" >"$dir/display"
      return 0
    fi
    # The tray gave up (it cannot open the display, say): try afresh.
    alive "$(cat "$dir/trayer.pid")" || break
    sleep 0.1
  done
  echo "trayer did not take the system tray:" >&2
  cat "$dir/trayer.out" "$dir/openbox.out" >&2 || true
  return 1
}

# ctest gives the start 120 s; two attempts fit in it.
for attempt in 1 2; do
  if start_once; then exit 0; fi
  echo "X desktop attempt $attempt failed" >&2
done
stop_all
exit 1
