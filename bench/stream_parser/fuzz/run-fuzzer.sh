#!/usr/bin/env bash
# Builds the stream-parser fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it.
#
#   run-fuzzer.sh [build-dir] [seconds]    (defaults: build-fuzz, 60)
#
# The corpus grows under <build-dir>/corpus, seeded with a few stanzas;
# crashes are written to <build-dir>/artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$(realpath -m "${1:-$root/build-fuzz}")
seconds=${2:-60}
mkdir -p "$out/include" "$out/moc" "$out/corpus" "$out/artifacts"

for component in foundation/logging foundation/stringenum transport/xmpp_connection; do
  ln -sfn "$root/$component/src" "$out/include/$(basename "$component")"
done

moc=/usr/lib/qt6/libexec/moc
"$moc" "$root/foundation/logging/src/logmanager.h" -o "$out/moc/moc_logmanager.cpp"

clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer \
  -I"$out/include" -I"$root/foundation/logging/src" $(pkg-config --cflags Qt6Core Qt6Xml) -fPIC \
  "$here/parserfuzzer.cpp" \
  "$root/transport/xmpp_connection/src/connectionxmlhandler.cpp" \
  "$root/transport/xmpp_connection/src/xmppstanza.cpp" \
  "$root/foundation/logging/src/logmanager.cpp" "$out/moc/moc_logmanager.cpp" \
  $(pkg-config --libs Qt6Core Qt6Xml) -o "$out/parserfuzzer"

seed() { printf '%s' "$2" > "$out/corpus/$1"; }
seed message "@<message from='a@b/c' type='chat'><body>hi &amp; you</body></message>"
seed presence "!<presence><c xmlns='http://jabber.org/protocol/caps' ver='x'/></presence></stream:stream>"
seed roster " <iq type='result' id='1'><query xmlns='jabber:iq:roster'><item jid='x@y'/></query></iq>"

"$out/parserfuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$out/artifacts/" "$out/corpus"
