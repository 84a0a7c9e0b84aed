#!/usr/bin/env bash
# Rounds of 20 concurrent velctl add on one file for about 30 s (SECONDS=N to change it) while
# a Vel window on that file types and saves (Ctrl+S) in a loop: every note added and every
# character typed is in the file at the end, and no message box is left open. Screenshot 4a.
. "$(dirname "$0")/lib.sh"
start_x
cd "$work"
echo "typed:" | "$velctl" add notes.vel Loop
start_vel notes.vel
activate "$vel_win"
xdotool key ctrl+End
duration=${SECONDS_TO_RUN:-30}

adders() { # rounds of 20 adds at once until the time is up; one line per add that failed
    local round=0 i end=$((SECONDS + duration))
    while [ "$SECONDS" -lt "$end" ]; do
        round=$((round + 1))
        for i in $(seq 20); do
            (echo "r$round n$i" | "$velctl" add notes.vel "R$round-$i" 2>>"$work/add-errors" \
                || echo "R$round-$i" >>"$work/add-failed") &
        done
        wait
        echo "$round" >"$work/rounds"
    done
}
adders &
adder=$!

typed=0 boxes=0 end=$((SECONDS + duration))
while [ "$SECONDS" -lt "$end" ]; do
    typed=$((typed + 1))
    xdotool type --delay 20 " $typed"
    xdotool key ctrl+s
    sleep 0.3
    if [ "$(visible_windows "$vel_pid")" -gt 1 ]; then
        boxes=$((boxes + 1))
        shot "4-box-$typed"
        xdotool key Return # close it, so the run goes on
        sleep 0.5
        activate "$vel_win"
    fi
done
wait "$adder"
sleep 1
xdotool key ctrl+s
sleep 2
shot 4a-after-concurrent-writers

rounds=$(cat "$work/rounds")
echo "--- $rounds rounds of 20 adds, $typed saves from Vel, $boxes message boxes seen"
touch "$work/add-errors"
echo "--- velctl add: $(grep -c ': merged with changes made elsewhere: ' "$work/add-errors" || true) merge lines; other messages:"
grep -v ': merged with changes made elsewhere: ' "$work/add-errors" | sort | uniq -c || true
expect "every velctl add succeeded" test ! -s "$work/add-failed"
missing=0
titles notes.vel >"$work/titles"
for r in $(seq "$rounds"); do
    for i in $(seq 20); do
        grep -qxF "R$r-$i" "$work/titles" || { missing=$((missing + 1)); echo "  missing R$r-$i"; }
    done
done
expect "all $((rounds * 20)) added notes are in the file" test "$missing" -eq 0
expect "no other notes in the file" test "$(wc -l <"$work/titles")" -eq $((rounds * 20 + 1))
want="typed:$(seq -s ' ' 0 "$typed" | sed 's/^0//')"
got=$("$velctl" show notes.vel Loop | tr -d '\r\n')
expect "every character typed in Vel is saved" test "$got" = "$want"
[ "$got" = "$want" ] || printf '  got:  %s\n  want: %s\n' "$got" "$want"
expect "no message box appeared" test "$boxes" -eq 0
expect "no message box left open" test "$(visible_windows "$vel_pid")" -eq 1
expect "Vel's document is saved" test "$(window_title "$vel_win")" = "notes.vel - Vel"
expect "no lock or temporary file left" test -z "$(find . -maxdepth 1 -name '.notes.vel.lock' -o -maxdepth 1 -name '.vel-*')"
finish
