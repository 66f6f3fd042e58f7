#!/bin/sh
# The demo's intro video: on a first run it plays before the login window and records
# "videoPlay" (a timeline waits for its "video" child on the canvas while it plays); a second run with
# the same data goes straight to the login window; its Skip button ends it early; a package
# without the clip skips the video and still opens the login window.
set -u
KEEL="$1"
PACKAGE="$2"
SERVER="file://$3/"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "$1"; [ -f "$WORK/out.txt" ] && cat "$WORK/out.txt"; exit 1; }
# run PACKAGE DATA TIMELINE: the demo on stepped time until the timeline has played; the log in
# out.txt.
run() {
    "$KEEL" run --package "$1" --data "$2" --update-url "$SERVER" --accept-agreement \
        --fixed-dt 0.02 --input "$3" --strict > "$WORK/out.txt" 2>&1 || fail "keel run exited $?"
}
# in_order LINE...: each line is in the log, in that order.
in_order() {
    : > "$WORK/at.txt"
    for line in "$@"; do
        at="$(grep -nF -m1 -e "$line" "$WORK/out.txt" | cut -d: -f1)"
        [ -n "$at" ] || fail "missing: $line"
        echo "$at" >> "$WORK/at.txt"
    done
    sort -n -c "$WORK/at.txt" 2>/dev/null || fail "out of order: $*"
}
printf '[{"wait_for": "Canvas/layer1/IntroVideo/video", "timeout": 30}, {"wait_seconds": 0.5},
  {"snapshot": "intro.png"}, {"wait_for": "Canvas/layer1/Login", "timeout": 30}]' > "$WORK/video.json"
printf '[{"wait_for": "Canvas/layer1/Login", "timeout": 30}]' > "$WORK/login.json"
printf '[{"wait_for": "Canvas/layer1/IntroVideo/video", "timeout": 30},
  {"click": "Canvas/layer1/IntroVideo/Skip"}, {"wait_for": "Canvas/layer1/Login", "timeout": 30}]' \
    > "$WORK/skip.json"

# The timeline saw the playing video's child on the canvas, then the login window. The snapshot
# of the video holds its moving picture, far more than a plain screen compresses to.
run "$PACKAGE" "$WORK/data" "$WORK/video.json"
in_order "IntroVideo: first run, the intro video plays" "uiFuncCall Start IntroVideo" \
    "videoPlay end = 1" "IntroVideo: done" "uiFuncCall Start Login"
[ "$(wc -c < "$WORK/data/intro.png")" -gt 20000 ] || fail "the intro snapshot shows no video"

run "$PACKAGE" "$WORK/data" "$WORK/login.json"
grep -qF "IntroVideo" "$WORK/out.txt" && fail "the video played again"
in_order "uiFuncCall Start Login"

# The Skip button closes the video early; it still counts as watched.
run "$PACKAGE" "$WORK/data3" "$WORK/skip.json"
in_order "uiFuncCall Start IntroVideo" "IntroVideo: skipped" "videoPlay end = 1" \
    "uiFuncCall Start Login"

mkdir -p "$WORK/noclip"
cp -r "$PACKAGE/." "$WORK/noclip/"
rm "$WORK/noclip/assets/cg_1.mp4"
run "$WORK/noclip" "$WORK/data2" "$WORK/login.json"
in_order "IntroVideo: first run, the intro video plays" "MoviePlayer: can't play" \
    "IntroVideo: no clip to play, skipped" "videoPlay end = 1" "uiFuncCall Start Login"
exit 0
