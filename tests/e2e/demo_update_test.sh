#!/bin/sh
# keel run without --package: the demo package at 1.0 updates to the demo's 1.1 set from the
# in-process loopback server, the scripts print the updated release notes, no error line appears
# and the run exits 0; a default run completes a round trip with the in-process game server.
set -u
KEEL="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$KEEL" run --data "$WORK/data" --stop-after-boot > "$WORK/out.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { echo "keel run exited $rc"; cat "$WORK/out.txt"; exit 1; }
for line in ' begin copy file ===========' 'StartLoad state: 2' 'Main: channel quick, resources 1.1' \
            'Main: release notes: updated from the server (new icon colour)'; do
  grep -qF "$line" "$WORK/out.txt" || { echo "missing: $line"; cat "$WORK/out.txt"; exit 1; }
done
grep -q '^\[error\]' "$WORK/out.txt" && { echo "an error line"; cat "$WORK/out.txt"; exit 1; }
[ "$(cat "$WORK/data/version.txt")" = "1.1" ] || { echo "not at 1.1"; exit 1; }

# A data folder filled by another build of the demo (same version numbers, other content) is
# copied and updated afresh, not kept: the first-run copy and the update run again; the same build's is kept.
STAMP="$WORK/data/.keel-demo-build"
[ -s "$STAMP" ] || { echo "no build record in the data folder"; exit 1; }
echo "an older build" > "$STAMP"
"$KEEL" run --data "$WORK/data" --stop-after-boot > "$WORK/rebuilt.txt" 2>&1 ||
    { echo "the run after a rebuild failed"; cat "$WORK/rebuilt.txt"; exit 1; }
for line in 'keel run: the demo was rebuilt since' ' begin copy file ===========' \
            'Main: release notes: updated from the server (new icon colour)'; do
  grep -qF "$line" "$WORK/rebuilt.txt" || { echo "missing after a rebuild: $line"; cat "$WORK/rebuilt.txt"; exit 1; }
done
"$KEEL" run --data "$WORK/data" --stop-after-boot > "$WORK/again.txt" 2>&1 ||
    { echo "the run after that failed"; cat "$WORK/again.txt"; exit 1; }
grep -qF 'keel run: the demo was rebuilt since' "$WORK/again.txt" &&
    { echo "the same build's content was dropped"; exit 1; }
[ "$(cat "$WORK/data/version.txt")" = "1.1" ] || { echo "not at 1.1 after a rebuild"; exit 1; }

# A default run (no --stop-after-boot) also reaches the in-process game server: the scripts log
# in, get both echoes back and disconnect, with no error line.
"$KEEL" run --data "$WORK/data" --seconds 3 > "$WORK/game.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { echo "keel run exited $rc"; cat "$WORK/game.txt"; exit 1; }
for line in 'GameServer: connected to 127.0.0.1:' 'GameServer: welcome, Keel' \
            'GameServer: echo 1 came back: ping 1' 'GameServer: echo 2 came back: ping 2' \
            'GameServer: round trip done, disconnected' 'Main: background music music_main loaded'; do
  grep -qF "$line" "$WORK/game.txt" || { echo "missing: $line"; cat "$WORK/game.txt"; exit 1; }
done
grep -q '^\[error\]' "$WORK/game.txt" && { echo "an error line"; cat "$WORK/game.txt"; exit 1; }
echo "demo update: ok"
