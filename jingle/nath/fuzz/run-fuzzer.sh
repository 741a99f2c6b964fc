#!/usr/bin/env bash
# Builds the STUN codec fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it.
#
#   run-fuzzer.sh [build-dir] [seconds]    (defaults: build-fuzz, 60)
#
# The corpus grows under <build-dir>/stun-corpus, seeded with a check request
# and the answers the client reads; crashes go to <build-dir>/stun-artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$(realpath -m "${1:-$root/build-fuzz}")
seconds=${2:-60}
mkdir -p "$out/include" "$out/stun-corpus" "$out/stun-artifacts"

ln -sfn "$root/jingle/jingle/src" "$out/include/jingle"
ln -sfn "$root/jingle/nath/src" "$out/include/nath"

clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer \
  -I"$out/include" $(pkg-config --cflags Qt6Core) -fPIC \
  "$here/stunfuzzer.cpp" \
  "$root/jingle/nath/src/StunPacket.cpp" \
  "$root/jingle/jingle/src/Osa.cpp" "$root/jingle/jingle/src/JingleHMAC.cpp" "$root/jingle/jingle/src/JingleCRC.cpp" \
  $(pkg-config --libs Qt6Core) -o "$out/stunfuzzer"

seed() { printf "$2" > "$out/stun-corpus/$1"; }
# A check request with USERNAME, MESSAGE-INTEGRITY and FINGERPRINT (RFC 5769),
# a discovery answer with MAPPED-ADDRESS and an error answer.
seed request '\x00\x01\x00\x58\x21\x12\xa4\x42\xb7\xe7\xa7\x01\xbc\x34\xd6\x86\xfa\x87\xdf\xae\x80\x22\x00\x10STUN test client\x00\x24\x00\x04\x6e\x00\x01\xff\x80\x29\x00\x08\x93\x2f\xf9\xb1\x51\x26\x3b\x36\x00\x06\x00\x09evtj:h6vY   \x00\x08\x00\x14\x9a\xea\xa7\x0c\xbf\xd8\xcb\x56\x78\x1e\xf2\xb5\xb2\xd3\xf2\x49\xc1\xb5\x71\xa2\x80\x28\x00\x04\xe5\x7a\x3b\xcf'
seed mapped '\x01\x01\x00\x0c\x21\x12\xa4\x42\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x00\x01\x00\x08\x00\x01\x9c\x40\xc0\x00\x02\x07'
seed error '\x01\x11\x00\x14\x21\x12\xa4\x42\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x00\x09\x00\x10\x00\x00\x04\x01UNAUTHORIZED'

"$out/stunfuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$out/stun-artifacts/" "$out/stun-corpus"
