#!/usr/bin/env bash
# Another process holds the save lock (hold-lock.py): Vel's Ctrl+S and velctl add wait their
# 10 seconds (Vel's status bar names the holder meanwhile), then say "Another program is saving
# this file (process PID)", the document stays changed and the file as it was; once the lock is
# let go, the save works. A holder that wrote no process id is not named. Screenshots 5a, 5b.
. "$(dirname "$0")/lib.sh"
start_x
cd "$work"
echo "before" | "$velctl" add notes.vel Note
start_vel notes.vel
activate "$vel_win"
xdotool key ctrl+End
xdotool type --delay 30 " typed in Vel"
before=$(md5sum <notes.vel)

mkfifo hold-in
python3 "$checks/hold-lock.py" notes.vel <hold-in >hold-out &
holder=$!
pids+=("$holder")
exec 7>hold-in
wait_for 5 grep -q held hold-out
echo "--- $(cat hold-out)"

start=$SECONDS
xdotool key ctrl+s
sleep 2
shot 5a-waiting-for-the-lock
box() { [ "$(visible_windows "$vel_pid")" -gt 1 ]; }
wait_for 20 box || true
waited=$((SECONDS - start))
sleep 0.5
shot 5b-lock-held-by-another
echo "--- a message box after $waited s: $(xdotool search --onlyvisible --pid "$vel_pid" | tail -1 | xargs xdotool getwindowname)"
expect "Vel says the save failed in a message box" box
expect "it waited for the lock (about 10 s)" test "$waited" -ge 9
expect "the document stays changed" sh -c "xdotool getwindowname $vel_win | grep -qF '*'"
expect "the file is as it was" test "$(md5sum <notes.vel)" = "$before"

out=$(echo x | "$velctl" add notes.vel Other 2>&1) && status=0 || status=$?
echo "--- velctl add meanwhile: status $status: $out"
expect "velctl add fails with status 1" test "$status" -eq 1
expect "velctl names the holder's process id" sh -c "echo '$out' | grep -qF 'process $holder)'"

activate "$(xdotool search --onlyvisible --pid "$vel_pid" | tail -1)"
xdotool key Return
sleep 0.5
exec 7>&- # the holder lets go
wait "$holder" 2>/dev/null || true
activate "$vel_win"
xdotool key ctrl+s
wait_for 5 test "$(window_title "$vel_win")" = "notes.vel - Vel" || true
expect "after the release Ctrl+S saves" test "$(window_title "$vel_win")" = "notes.vel - Vel"
expect "the typed text is in the file" \
    test "$("$velctl" show notes.vel Note | tr -d '\r\n')" = "before typed in Vel"
expect "no message box left" test "$(visible_windows "$vel_pid")" -eq 1

python3 "$checks/hold-lock.py" notes.vel --no-pid <hold-in >hold-out &
holder=$!
pids+=("$holder")
exec 7>hold-in
wait_for 5 grep -q held hold-out
out=$(echo x | "$velctl" add notes.vel Other 2>&1) && status=0 || status=$?
echo "--- velctl add, the holder's id not written: status $status: $out"
expect "a holder that wrote no id is not named" \
    sh -c "echo '$out' | grep -qF 'Another program is saving this file; try again in a moment'"
exec 7>&-
wait "$holder" 2>/dev/null || true
finish
