#!/bin/sh
# keel run on the demo package: the boot lines appear in order and the run exits 0; a package
# without the channel resource stops with a one-line reason and a non-zero exit code.
set -u
KEEL="$1"
PACKAGE="$2"
SERVER="file://$3/"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$KEEL" run --package "$PACKAGE" --data "$WORK/data" --update-url "$SERVER" --fixed-dt 0.02 \
    --stop-after-boot --frames 100000 --accept-agreement > "$WORK/out.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { echo "keel run exited $rc"; cat "$WORK/out.txt"; exit 1; }
grep -o -e 'StartLoad updateView: ' -e 'end updateView: ' -e 'jsonTest: = ' -e 'StartLoad end: ' \
    -e 'init AssetManager end: ' -e 'LuaClient end: ' "$WORK/out.txt" > "$WORK/lines.txt"
cat > "$WORK/expected.txt" <<'LINES'
StartLoad updateView: 
end updateView: 
jsonTest: = 
StartLoad end: 
init AssetManager end: 
LuaClient end: 
LINES
diff "$WORK/expected.txt" "$WORK/lines.txt" || { cat "$WORK/out.txt"; exit 1; }

# The agreement is remembered: a second run needs no button press. With --log-file the run's
# messages also go to one file in gamelog/, each followed by an empty line.
"$KEEL" run --package "$PACKAGE" --data "$WORK/data" --update-url "$SERVER" --fixed-dt 0.02 \
    --frames 60 --quiet --log-file \
    > "$WORK/out2.txt" 2>&1 || { echo "second run failed"; cat "$WORK/out2.txt"; exit 1; }
set -- "$WORK"/data/gamelog/output_*.txt
[ "$#" -eq 1 ] && [ -f "$1" ] || { echo "expected one log file, found: $*"; exit 1; }
grep -A1 -x 'end updateView: ' "$1" | tail -1 | grep -qx '' \
    || { echo "log file lacks the boot line"; cat "$1"; exit 1; }

mkdir -p "$WORK/broken"
cp -r "$PACKAGE/." "$WORK/broken/"
rm -f "$WORK/broken/resources/channel.json"
"$KEEL" run --package "$WORK/broken" --data "$WORK/data" --fixed-dt 0.02 --frames 60 --quiet \
    > "$WORK/out3.txt" 2>&1
rc=$?
[ "$rc" -ne 0 ] || { echo "a package without its channel resource must fail"; exit 1; }
grep -q '^keel run: Start-up stopped: the built-in text resource "channel" is missing$' "$WORK/out3.txt" \
    || { cat "$WORK/out3.txt"; exit 1; }
echo "boot lines: ok"
