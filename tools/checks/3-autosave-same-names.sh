#!/usr/bin/env bash
# Two Vel windows on a/notes.vel and b/notes.vel (one name, two folders), typed in, killed with
# SIGKILL: each copy records its own file, and reopening each file offers that file's copy,
# which opens read-only under its own name and holds that window's typing. Screenshot 3a.
. "$(dirname "$0")/lib.sh"
start_x
settings Save-Period=0 # a copy at every 15-second tick
cd "$work"
mkdir a b
echo "first of a" | "$velctl" add a/notes.vel "Note"
echo "first of b" | "$velctl" add b/notes.vel "Note"
state=$XDG_STATE_HOME/vel

start_vel a/notes.vel
pid_a=$vel_pid win_a=$vel_win
start_vel b/notes.vel
pid_b=$vel_pid win_b=$vel_win
activate "$win_a"
xdotool key ctrl+End
xdotool type --delay 30 " typed in a"
activate "$win_b"
xdotool key ctrl+End
xdotool type --delay 30 " typed in b"
copies() { [ "$(find "$state" -name '*.asv' 2>/dev/null | wc -l)" -ge "$1" ]; }
expect "both windows wrote a copy within 40 s" wait_for 40 copies 2
sleep 1
kill -9 "$pid_a" "$pid_b"
wait "$pid_a" "$pid_b" 2>/dev/null || true
echo "--- $state"
ls -l "$state"
for p in "$state"/*.path; do echo "$(basename "$p"): $(cat "$p")"; done

copy_of() { # the copy whose .path names $1
    local p
    for p in "$state"/*.path; do
        if [ "$(cat "$p")" = "$1" ]; then echo "${p%.path}"; fi
    done
}
copy_a=$(copy_of "$work/a/notes.vel")
copy_b=$(copy_of "$work/b/notes.vel")
expect "a's copy records a/notes.vel" test -n "$copy_a" -a -f "$copy_a"
expect "b's copy records b/notes.vel" test -n "$copy_b" -a -f "$copy_b"
expect "two different copies" test "$copy_a" != "$copy_b"
expect "a's copy holds a's typing" sh -c "'$velctl' show '$copy_a' Note | grep -q 'typed in a'"
expect "b's copy holds b's typing" sh -c "'$velctl' show '$copy_b' Note | grep -q 'typed in b'"

offer() { # offer DIR SHOT: reopen DIR/notes.vel, take the copy, check its window names it
    local dir=$1 copy=$2
    start_vel "$dir/notes.vel"
    wait_for 10 test "$(visible_windows "$vel_pid")" -ge 1
    sleep 1
    local question
    question=$(xdotool search --onlyvisible --pid "$vel_pid" | while read -r w; do
        window_title "$w"; done | tr '\n' '|')
    echo "--- windows at reopening $dir/notes.vel: $question"
    [ -n "${3:-}" ] && shot "$3"
    local dialog
    dialog=$(xdotool search --onlyvisible --pid "$vel_pid" | tail -1)
    activate "$dialog"
    xdotool key Return # Open Copy
    sleep 1.5
    local main
    main=$(xdotool search --onlyvisible --pid "$vel_pid" | tail -1)
    echo "--- then: $(window_title "$main")"
    expect "$dir/notes.vel is offered its own copy, opened read-only under its name" \
        sh -c "xdotool getwindowname '$main' | grep -qF '$(basename "$copy")'"
    kill "$vel_pid"
    wait "$vel_pid" 2>/dev/null || true
}
offer a "$copy_a" 3a-copy-offered
offer b "$copy_b"
finish
