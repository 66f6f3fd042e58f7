#!/bin/sh
# keel's exit codes: help and version, bad flags and packages (2), a window without a display and
# scripts that cannot start (1),
# --strict, and runs stopped by SIGINT/SIGTERM (130/143) or by --seconds (124) while a script spins.
set -u
KEEL="$1"
PACKAGE="$2"
SOURCE="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "$1"; [ -f "$WORK/out.txt" ] && cat "$WORK/out.txt"; exit 1; }

# expect CODE TEXT ARGS...: keel ARGS exits CODE and prints TEXT (stdout or stderr).
expect() {
    code="$1"; text="$2"; shift 2
    "$KEEL" "$@" > "$WORK/out.txt" 2>&1
    rc=$?
    [ "$rc" -eq "$code" ] || fail "keel $*: exit code $rc, expected $code"
    [ -z "$text" ] || grep -qF -- "$text" "$WORK/out.txt" || fail "keel $*: no '$text' in the output"
}

expect 0 "Subcommands:"
expect 0 "Subcommands:" help
expect 0 "keel 0." --version
RUN="run --package $PACKAGE --data $WORK/data --quiet"
expect 2 "--frames: takes a whole number of frames from 1 up, not '0'" $RUN --frames 0
expect 2 "--frames: takes a whole number of frames from 1 up, not 'ten'" $RUN --frames ten
for dt in 0 nan inf -1 1e6; do
    expect 2 "--fixed-dt: takes seconds above 0 and at most 1, not '$dt'" $RUN --fixed-dt "$dt"
done
# A window with no display to open it on is a clear error, not a crash.
(unset DISPLAY WAYLAND_DISPLAY; export SDL_VIDEODRIVER=x11
 expect 1 "keel run: cannot open the window: no display to open a window on" $RUN --window --frames 5) ||
    exit 1
# Nor does SDL's invisible fallback count as a display: that window would run with no way to
# close it.
(unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
 expect 1 "keel run: cannot open the window: no display to open a window on" $RUN --window) ||
    exit 1

# Packages with bad settings are refused before anything runs.
cp -r "$PACKAGE" "$WORK/nosettings"
rm "$WORK/nosettings/settings.json"
expect 2 "keel run: Package settings not found: $WORK/nosettings/settings.json" \
    run --package "$WORK/nosettings" --data "$WORK/data" --frames 5
cp -r "$PACKAGE" "$WORK/escape"
printf '{"applicationId": "../../../escape"}' > "$WORK/escape/settings.json"
expect 2 '"applicationId" must be a plain name' run --package "$WORK/escape" --frames 5
[ ! -e "$WORK/escape/../../../escape" ] || fail "a data folder was made outside the data home"
printf '{"applicationId": ' > "$WORK/escape/settings.json"
expect 2 "settings.json: not a JSON object: line 1, column 19" run --package "$WORK/escape" --frames 5
printf '{"adShow": "sometimes"}' > "$WORK/escape/settings.json"
expect 2 '"adShow" must be one of complete, skip, error, not "sometimes"' run --package "$WORK/escape" --frames 5
printf '{"activityAnswers": "answers.json"}' > "$WORK/escape/settings.json"
expect 2 "keel run: $WORK/escape/answers.json: cannot be read" run --package "$WORK/escape" --frames 5
printf '{"getDeviceId": 5}' > "$WORK/escape/answers.json"
expect 2 'answers.json: answer of "getDeviceId": must be a text, null or an object' \
    run --package "$WORK/escape" --frames 5

# pack_with MAIN_LUA: the demo content with another entry script, packed to $WORK/game; runs of
# it update from its own server folder.
pack_with() {
    rm -rf "$WORK/src" "$WORK/game" "$WORK/gamedata"  # the data folder would keep the old scripts
    cp -r "$SOURCE" "$WORK/src"
    printf '%s\n' "$1" > "$WORK/src/Lua/main.lua"
    "$KEEL" pack "$WORK/src" "$WORK/game" > "$WORK/out.txt" 2>&1 || fail "keel pack failed"
}
GAME="run --package $WORK/game/package --data $WORK/gamedata --update-url file://$WORK/game/server/
      --fixed-dt 0.02 --accept-agreement --quiet"

pack_with 'function Main() error("no game today") end'
expect 1 "keel run: the scripts could not start" $GAME --stop-after-boot --frames 100000
pack_with 'function Main() UpdateBeat:Add(function() error("a logged error") end) end'
expect 0 "" $GAME --stop-after-boot --frames 100000
expect 1 "keel run: an error was logged (--strict)" $GAME --stop-after-boot --frames 100000 --strict

# stopped SIGNAL CODE TEXT [ARGS]: a run whose Main spins gets SIGNAL once it is spinning.
stopped() {
    sig="$1"; code="$2"; text="$3"; shift 3
    "$KEEL" $GAME "$@" > "$WORK/out.txt" 2>&1 &
    pid=$!
    if [ -n "$sig" ]; then
        i=0
        while [ ! -f "$WORK/gamedata/spinning" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
        kill "-$sig" "$pid"
    fi
    wait "$pid"
    rc=$?
    [ "$rc" -eq "$code" ] || fail "a spinning run got $sig: exit code $rc, expected $code"
    grep -qF -- "$text" "$WORK/out.txt" || fail "a spinning run got $sig: no '$text'"
    rm -f "$WORK/gamedata/spinning"
}
MARK='io.open(Engine.Application.persistentDataPath .. "/spinning", "w"):close()'
# Interpreted code takes the hook at once; a loop the JIT compiled is ended after a grace.
pack_with "function Main() $MARK jit.off() local n = 0 while true do n = n + 1 end end"
stopped INT 130 "keel run: interrupted"
stopped TERM 143 "keel run: terminated"
pack_with "function Main() $MARK while true do end end"
stopped TERM 143 "keel: stopped at once"
GAME="run --package $WORK/game/package --data $WORK/gamedata --update-url file://$WORK/game/server/
      --accept-agreement --quiet"
stopped "" 124 "keel: stopped at once" --seconds 2
echo "exit codes: ok"
