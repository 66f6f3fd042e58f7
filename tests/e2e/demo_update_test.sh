#!/bin/sh
# keel run without --package: the demo package at 1.0 updates to the demo's 1.1 set from the
# in-process loopback server, the scripts print the updated release notes, no error line appears
# and the run exits 0.
set -u
KEEL="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$KEEL" run --data "$WORK/data" --stop-after-boot > "$WORK/out.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { echo "keel run exited $rc"; cat "$WORK/out.txt"; exit 1; }
for line in ' begin copy file ===========' 'StartLoad state: 2' 'Main: channel demo, resources 1.1' \
            'Main: release notes: updated from the server (new icon colour)'; do
  grep -qF "$line" "$WORK/out.txt" || { echo "missing: $line"; cat "$WORK/out.txt"; exit 1; }
done
grep -q '^\[error\]' "$WORK/out.txt" && { echo "an error line"; cat "$WORK/out.txt"; exit 1; }
[ "$(cat "$WORK/data/version.txt")" = "1.1" ] || { echo "not at 1.1"; exit 1; }
echo "demo update: ok"
