#!/usr/bin/env bash
# Builds the fuzzer of the voice engine's packet readers (RTP, RTCP, RFC 4733
# events, AMR payloads, WAV files) with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it.
#
#   run-fuzzer.sh [build-dir] [seconds]    (defaults: build-fuzz, 60)
#
# The corpus grows under <build-dir>/voice-corpus; crashes go to
# <build-dir>/voice-artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$(realpath -m "${1:-$root/build-fuzz}")
seconds=${2:-60}
mkdir -p "$out/include" "$out/voice-corpus" "$out/voice-artifacts"

ln -sfn "$root/jingle/voice/src" "$out/include/voice"

src="$root/jingle/voice/src"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer \
  -I"$out/include" $(pkg-config --cflags Qt6Core libbcg729 opencore-amrnb speexdsp) -fPIC \
  "$here/voicefuzzer.cpp" "$src/rtppacket.cpp" "$src/jitterbuffer.cpp" "$src/audiocodecs.cpp" "$src/g711.cpp" \
  "$src/wavfile.cpp" \
  $(pkg-config --libs Qt6Core libbcg729 opencore-amrnb speexdsp) -o "$out/voicefuzzer"

seed() { printf "$2" > "$out/voice-corpus/$1"; }
# A PCMU packet, a telephone-event end packet, an AMR 12.2 packet with its
# table of contents, and an RTCP receiver report.
seed pcmu '\x80\x00\x00\x01\x00\x00\x00\xa0\x12\x34\x56\x78\xff\xfe\xfd\xfc'
seed event '\x80\xe5\x00\x02\x00\x00\x01\x40\x12\x34\x56\x78\x05\x8a\x05\x00'
seed amr '\x80\x61\x00\x03\x00\x00\x01\xe0\x12\x34\x56\x78\xf3\xc0\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
seed rtcp '\x81\xc9\x00\x07\x12\x34\x56\x78\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'

"$out/voicefuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$out/voice-artifacts/" "$out/voice-corpus"
