#!/bin/sh
# Runs `keel lua FILE` and passes when it exits non-zero and prints the Lua message and a traceback.
set -u
KEEL="$1"
FILE="$2"
MESSAGE="$3"
OUT="$("$KEEL" lua "$FILE" 2>&1)"
rc=$?
[ "$rc" -ne 0 ] || { echo "keel lua exited 0"; echo "$OUT"; exit 1; }
echo "$OUT" | grep -q -F "$MESSAGE" || { echo "no message '$MESSAGE'"; echo "$OUT"; exit 1; }
echo "$OUT" | grep -q "stack traceback" || { echo "no traceback"; echo "$OUT"; exit 1; }
