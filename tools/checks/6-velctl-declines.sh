#!/usr/bin/env bash
# velctl answers no question: a file replaced by something that is no longer a notes file
# between velctl's read and its save (strace holds velctl back at its lock) would need "replace
# it?"; velctl prints the question with "velctl answers no question itself; nothing was
# changed", exits 1 and leaves the file. Needs no display.
. "$(dirname "$0")/lib.sh"
cd "$work"
echo one | "$velctl" add notes.vel Note
(echo two | strace -o /dev/null -f -P .notes.vel.lock -e trace=openat \
    -e inject=openat:delay_exit=2000000 "$velctl" set notes.vel Note 2>"$work/err" \
    && echo 0 >"$work/status" || echo $? >"$work/status") &
sleep 1 # velctl has read the file and waits two seconds at the open of its lock file
printf 'not notes at all' >replacement
mv replacement notes.vel
wait
echo "--- status $(cat "$work/status"): $(cat "$work/err")"
expect "velctl fails with status 1" test "$(cat "$work/status")" -eq 1
expect "it says it answers no question" grep -qF "velctl answers no question itself; nothing was changed" "$work/err"
expect "the other writer's file is left as it was" test "$(cat notes.vel)" = "not notes at all"
expect "no lock or temporary file left" test -z "$(find . -maxdepth 1 -name '.notes.vel.lock' -o -maxdepth 1 -name '.vel-*')"
finish
