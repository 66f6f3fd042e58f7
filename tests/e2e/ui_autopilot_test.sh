#!/bin/sh
# The demo's window flow played headless by `keel run --input` and checked through --dump-ui:
# the name typed reaches the list's title, the toggle and button act, the scroll bar drag
# scrolls, dropping item 4 on item 6 swaps them on screen, and the grid list scrolls. Then bad
# timelines (exit 2 naming the file and entry) and an object missing at its action's time (an
# error line; 1 with --strict).
set -u
KEEL="$1"
PACKAGE="$2"
TIMELINE="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "$1"; [ -f "$WORK/out.txt" ] && cat "$WORK/out.txt"; exit 1; }
LIST="Canvas/layer1/List"
ITEMS="$LIST/Scroll/Viewport/Content"

"$KEEL" run --data "$WORK/data" --fixed-dt 0.02 --input "$TIMELINE" --strict \
    --dump-ui 1 --dump-ui last --dump-ui-file "$WORK/dump.json" > "$WORK/out.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "keel run --input exited $rc"
for line in 'autopilot: entry 4: type "Ada" into Canvas/layer1/Login/Name' 'Login: name entered: Ada' \
            'Login: remember me true' 'Login: welcome Ada (remembered)' 'uiFuncCall OnClose Login' \
            'uiFuncCall OnDestroy Login' 'List: 12 items for Ada' 'List: swapped Item 4 and Item 6' \
            'Login: skeleton login_hero event blink' 'List: grid of 300 items in 75 rows' \
            'autopilot: entry 18: touch 4 fingers at (10, 10)' 'autopilot: timeline done (22 actions, 0 failed)'; do
    grep -qF "$line" "$WORK/out.txt" || fail "missing: $line"
done

# q JQ: the last dump through the jq filter JQ.
q() { jq -r ".[-1].objects | $1" "$WORK/dump.json"; }
[ "$(jq length "$WORK/dump.json")" = 2 ] || fail "expected two dumps"
[ "$(jq -r '.[0].frame' "$WORK/dump.json")" = 1 ] || fail "the first dump is not frame 1"
[ "$(q '[.[] | select(.path == "Canvas/layer1/Login")] | length')" = 0 ] || fail "the login window is still there"
[ "$(q ".[] | select(.path == \"$LIST/Title\") | .text")" = "Welcome, Ada" ] || fail "no welcome title"
[ "$(q ".[] | select(.path == \"$LIST/Title\") | .rect | map(tostring) | join(\",\")")" = "240,630,800,60" ] ||
    fail "the title is not where the layout puts it"
scrolled="$(q ".[] | select(.path == \"$LIST/Scroll\") | .normalizedPosition[1]")"
awk "BEGIN { exit !($scrolled < 0.9 && $scrolled > 0.1) }" || fail "not scrolled: $scrolled"
# The items' labels from the top of the list down, by their screen rectangles.
order="$(q "[.[] | select(.path | test(\"^$ITEMS/Item[0-9]+/Label\$\"))] | sort_by(-.rect[1]) | map(.text) | join(\",\")")"
[ "$order" = "Item 1,Item 2,Item 3,Item 6,Item 5,Item 4,Item 7,Item 8,Item 9,Item 10,Item 11,Item 12" ] ||
    fail "order after the drag: $order"
[ "$(q "[.[] | select(.path | startswith(\"Canvas/Item\"))] | length")" = 0 ] || fail "a drag copy is left"
# The grid dragged 300 units down its 75 rows shows row 4 on recycled row views, and no more views
# than fit its viewport.
GRID="$LIST/Grid/Viewport/Content"
[ "$(q ".[] | select(.path == \"$GRID/Cell 16 to 19\") | .activeInHierarchy")" = true ] ||
    fail "the grid did not scroll to row 4"
rows="$(q "[.[] | select(.path | test(\"^$GRID/Cell [0-9]+ to [0-9]+\$\"))] | length")"
[ "$rows" -le 10 ] || fail "the grid made $rows row views"

# Bad timelines stop the run before it starts.
expect_bad() {
    printf '%s' "$1" > "$WORK/bad.json"
    "$KEEL" run --data "$WORK/data" --input "$WORK/bad.json" --frames 5 > "$WORK/out.txt" 2>&1
    rc=$?
    [ "$rc" -eq 2 ] || fail "bad timeline $1: exit code $rc"
    grep -qF "keel run: --input $WORK/bad.json: $2" "$WORK/out.txt" || fail "bad timeline $1: no '$2'"
}
expect_bad '[{"click": "A"}, {"drag": "A", "steps": 0}]' "entry 2: drag needs either 'to'"
expect_bad '[{"click": "A"},' "line 1, column "
expect_bad '{"click": "A"}' "a timeline is a JSON array of actions"
"$KEEL" run --data "$WORK/data" --input "$WORK/none.json" --frames 5 > "$WORK/out.txt" 2>&1
[ $? -eq 2 ] && grep -qF "keel run: --input $WORK/none.json: cannot read the file" "$WORK/out.txt" ||
    fail "a missing timeline file"

# An object missing when its action runs: an error line, and exit 1 under --strict only.
printf '[{"wait_frames": 3}, {"click": "Canvas/Nothing/Here"}]' > "$WORK/missing.json"
"$KEEL" run --package "$PACKAGE" --data "$WORK/data" --fixed-dt 0.02 --input "$WORK/missing.json" \
    --accept-agreement > "$WORK/out.txt" 2>&1
[ $? -eq 0 ] || fail "a missing object without --strict"
grep -qF "[error] autopilot: entry 2 (click): no object at 'Canvas/Nothing/Here'" "$WORK/out.txt" ||
    fail "no error line for the missing object"
"$KEEL" run --package "$PACKAGE" --data "$WORK/data" --fixed-dt 0.02 --input "$WORK/missing.json" \
    --accept-agreement --strict > "$WORK/out.txt" 2>&1
[ $? -eq 1 ] || fail "a missing object with --strict"

# --snapshot: frames drawn beside the dumps, headless; bad values exit 2, an unwritable file 1.
"$KEEL" run --package "$PACKAGE" --data "$WORK/data" --fixed-dt 0.02 --accept-agreement --frames 5 \
    --snapshot "3:$WORK/f3.png" --snapshot "last:$WORK/last.png" --dump-ui 3 > "$WORK/out.txt" 2>&1
[ $? -eq 0 ] || fail "--snapshot with --dump-ui"
for f in f3 last; do
    [ "$(head -c 4 "$WORK/$f.png" | tail -c 3)" = "PNG" ] || fail "no PNG at $WORK/$f.png"
    grep -qF "snapshot: $WORK/$f.png" "$WORK/out.txt" || fail "the run does not name $f.png"
done
for bad in "0:x.png" "3:x.jpg" "x.png" "3:"; do
    "$KEEL" run --package "$PACKAGE" --data "$WORK/data" --frames 5 --snapshot "$bad" > "$WORK/out.txt" 2>&1
    [ $? -eq 2 ] && grep -qF "keel run: --snapshot takes FRAME:FILE.png" "$WORK/out.txt" ||
        fail "--snapshot $bad is not refused"
done
"$KEEL" run --package "$PACKAGE" --data "$WORK/data" --fixed-dt 0.02 --accept-agreement --frames 5 \
    --snapshot "2:$WORK/none/f.png" > "$WORK/out.txt" 2>&1
[ $? -eq 1 ] && grep -qF "keel run: cannot write $WORK/none/f.png" "$WORK/out.txt" ||
    fail "an unwritable snapshot does not exit 1"
echo "ui autopilot: ok"
