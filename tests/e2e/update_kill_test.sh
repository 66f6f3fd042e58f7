#!/bin/sh
# keel run killed (SIGKILL) at several points of a 200-file update batch: right after the kill the
# writable folder never claims version 1.1 without holding every 1.1 file, and the next start
# completes or resumes the batch, ending with exactly the server's set.
set -u
KEEL="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PKG="$WORK/package"
SRV="$WORK/server"
mkdir -p "$PKG/resources" "$PKG/assets" "$SRV/f"
printf '{"channel": "demo"}' > "$PKG/resources/channel.json"
printf '{"updateUrl": "file://%s/"}' "$SRV" > "$PKG/settings.json"
printf '1.0' > "$PKG/assets/version.txt"
: > "$PKG/assets/files.txt"
i=0
while [ $i -lt 200 ]; do
  head -c 262144 /dev/urandom > "$SRV/f/$i"
  echo "f/$i|$(sha256sum "$SRV/f/$i" | cut -d' ' -f1)" >> "$SRV/files.txt"
  i=$((i + 1))
done
printf '1.1' > "$SRV/version.txt"

# exec: the background job's pid is keel's own, so the kill reaches keel.
run() {
  exec "$KEEL" run --package "$PKG" --data "$WORK/data" --fixed-dt 0.02 --frames 100000000 \
      --accept-agreement --stop-after-update --quiet
}

# The local set is either the old one or the whole new one.
check_consistent() {
  [ -f "$WORK/data/version.txt" ] || return 0
  [ "$(cat "$WORK/data/version.txt")" = "1.1" ] || return 0
  i=0
  while [ $i -lt 200 ]; do
    cmp -s "$SRV/f/$i" "$WORK/data/f/$i" || { echo "version 1.1 claimed, f/$i missing or wrong"; return 1; }
    i=$((i + 1))
  done
}

for point in 1 60 150 199 journal; do
  rm -rf "$WORK/data"
  (run) > "$WORK/out.txt" 2>&1 &
  pid=$!
  n=0
  while kill -0 $pid 2>/dev/null && [ $n -lt 20000 ]; do
    staged=$(cat "$WORK/data/.keel-staging/staged.txt" 2>/dev/null | wc -l)
    if [ "$point" = journal ]; then
      [ -f "$WORK/data/.keel-staging/commit" ] && break
    elif [ "$staged" -ge "$point" ]; then
      break
    fi
    n=$((n + 1))
    sleep 0.005
  done
  kill -9 $pid 2>/dev/null && echo "killed at $point ($staged staged, journal: $(test -f "$WORK/data/.keel-staging/commit" && echo yes || echo no))"
  wait $pid 2>/dev/null
  check_consistent || { echo "after a kill at $point"; exit 1; }
  (run) > "$WORK/out2.txt" 2>&1 || { echo "the run after a kill at $point failed"; cat "$WORK/out2.txt"; exit 1; }
  [ "$(cat "$WORK/data/version.txt")" = "1.1" ] || { echo "not at 1.1 after a kill at $point"; exit 1; }
  check_consistent || exit 1
  cmp -s "$SRV/files.txt" "$WORK/data/files.txt" || { echo "files.txt differs after $point"; exit 1; }
  [ ! -e "$WORK/data/.keel-staging" ] || { echo "staging folder left after $point"; exit 1; }
done
echo "update kill: ok"
