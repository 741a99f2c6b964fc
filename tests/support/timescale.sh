# Sourced by the fixture scripts under tests/peers: their waits for servers to
# start and stop scale like the tests' own (test_support::timeScale()), by
# VELMORA_TEST_TIME_SCALE, a number of at least 1; unset, the same default of
# 4. A fixture that starts a peer passes the factor on in the environment.
#
#   for _ in $(seq "$(scaled_count 600)"); do ...; sleep 0.1; done
#   deadline=$((SECONDS + $(scaled_count 25)))

velmora_time_scale=${VELMORA_TEST_TIME_SCALE:-4}
if ! awk -v s="$velmora_time_scale" 'BEGIN { exit !(s + 0 >= 1 && s + 0 <= 1000) }' </dev/null; then
  echo "VELMORA_TEST_TIME_SCALE=$velmora_time_scale is not a number from 1 to 1000; using 4" >&2
  velmora_time_scale=4
fi
export VELMORA_TEST_TIME_SCALE=$velmora_time_scale

# The count (of fixed pauses, or seconds) times the factor, rounded up.
scaled_count() {
  awk -v n="$1" -v s="$velmora_time_scale" 'BEGIN { v = n * s; r = int(v); if (r < v) r++; print r }' </dev/null
}
