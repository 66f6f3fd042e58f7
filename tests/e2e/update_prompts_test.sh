#!/bin/sh
# keel run's update prompts and exit codes on the demo package: 5 for an agreement nobody can
# answer, 4 for a failed update once --retry is used up (or answered no), 3 for a server set of a
# newer major (the store page opens when the terminal answers yes), and the terminal questions
# answered on a pseudo-terminal.
set -u
KEEL="$1"
PACKAGE="$2"
SERVER="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "$1"; cat "$WORK/out.txt"; exit 1; }
run() {
  "$KEEL" run --package "$PACKAGE" --data "$WORK/data" --fixed-dt 0.02 --frames 1000000 \
      --stop-after-update --quiet "$@" < /dev/null > "$WORK/out.txt" 2>&1
}
# On a pseudo-terminal, typing the answer once the question ending in "[y/n] " is on screen.
run_tty() {
  answer="$1"
  shift
  rm -f "$WORK/typed"
  mkfifo "$WORK/typed"
  script -qec "'$KEEL' run --package '$PACKAGE' --data '$WORK/data' --fixed-dt 0.02 \
      --frames 1000000 --stop-after-update --quiet $*" /dev/null < "$WORK/typed" > "$WORK/out.txt" 2>&1 &
  pid=$!
  exec 3> "$WORK/typed"
  n=0
  while ! grep -q '\[y/n\] ' "$WORK/out.txt" && kill -0 $pid 2>/dev/null && [ $n -lt 6000 ]; do
    sleep 0.01
    n=$((n + 1))
  done
  printf '%s\n' "$answer" >&3
  wait $pid
  rc=$?
  exec 3>&-
  return $rc
}

run --update-url "file://$SERVER/"
[ $? -eq 5 ] || fail "an unanswered agreement must exit 5"
grep -q "agreement prompt is showing" "$WORK/out.txt" || fail "no reason for exit 5"

run --accept-agreement --update-url "file://$WORK/nowhere/" --retry 2
[ $? -eq 4 ] || fail "a failed update with no retry left must exit 4"
grep -q "retry 2 of 2" "$WORK/out.txt" || fail "the retries were not made"
grep -q "no retry is left" "$WORK/out.txt" || fail "no reason for exit 4"
[ ! -e "$WORK/data/version.txt" ] || fail "a failed first update wrote a version file"

cp -r "$SERVER" "$WORK/major"
printf '2.0' > "$WORK/major/version.txt"
run --accept-agreement --update-url "file://$WORK/major/"
[ $? -eq 3 ] || fail "a newer major must exit 3"
[ "$(cat "$WORK/data/version.txt")" = "1.0" ] || fail "the first-run copy did not happen"

rm -rf "$WORK/data"
run_tty y --update-url "file://$SERVER/"
[ $? -eq 0 ] || fail "yes to the agreement on a terminal must update and exit 0"
grep -q "Accept the user agreement?" "$WORK/out.txt" || fail "the agreement question was not asked"
[ "$(cat "$WORK/data/version.txt")" = "1.1" ] || fail "not updated to 1.1"

run_tty n --update-url "file://$WORK/nowhere/"
[ $? -eq 4 ] || fail "no to retry on a terminal must exit 4"
grep -q "Retry? \[y/n\]" "$WORK/out.txt" || fail "the retry question was not asked"

run_tty y --update-url "file://$WORK/major/"
[ $? -eq 3 ] || fail "the store-page question must end with exit 3"
grep -q "store page: https://store.example.invalid/keel-demo" "$WORK/out.txt" \
    || fail "yes did not open the store page of the channel"
echo "update prompts: ok"
