#!/usr/bin/env bash
# A real X session: Vel on a clean notes file reloads another writer's note in place (the note
# and caret stay, no question); typed changes plus another writer's note merge at Ctrl+S; the
# same note changed on both sides keeps both versions. Screenshots 2a, 2b (the status bar's
# notice whole in its tool tip) and 2c.
. "$(dirname "$0")/lib.sh"
start_x
cd "$work"
for t in Alpha Beta Gamma; do echo "text of $t" | "$velctl" add notes.vel "$t"; done

start_vel notes.vel
activate "$vel_win"
clean() { [ "$(window_title "$vel_win")" = "notes.vel - Vel" ]; }
changed() { [ "$(window_title "$vel_win")" = "*notes.vel - Vel" ] || window_title "$vel_win" | grep -q '\*'; }
windows() { xdotool search --onlyvisible --pid "$vel_pid" 2>/dev/null | wc -l; }
has_title() { titles notes.vel | grep -qxF -- "$1"; }
text_is() { [ "$("$velctl" show notes.vel "$1" | tr -d '\r')" = "$2" ]; }

# The second note, the caret after its third character.
xdotool key alt+Next
sleep 0.3
xdotool key Home Right Right Right
sleep 0.3

echo "from outside" | "$velctl" add notes.vel X
sleep 1.5
shot 2a-reloaded-in-place
expect "clean document: no question after another writer's add" test "$(windows)" -eq 1
expect "clean document stays clean after the reload" clean
xdotool type --delay 50 Z
sleep 0.3
expect "typing marks the document changed" changed

echo "also from outside" | "$velctl" add notes.vel Y
sleep 1.5
xdotool key ctrl+s
wait_for 5 clean || true
expect "no question box after the merge" test "$(windows)" -eq 1
hover_status_bar "$vel_win"
shot 2b-merged-at-save
xdotool mousemove 900 700 # away, so the tool tip goes
expect "saved after Ctrl+S" clean
expect "the reload kept the note and the caret (Z typed after 'tex' of Beta)" \
    text_is Beta "texZt of Beta"
expect "the other writer's first note kept" text_is X "from outside"
expect "the other writer's second note kept, merged at the save" text_is Y "also from outside"
expect "the notes untouched by both kept" has_title Alpha

# The same note changed on both sides.
xdotool type --delay 50 W
sleep 0.3
echo "Beta as changed outside" | "$velctl" set notes.vel Beta
sleep 1.5
xdotool key ctrl+s
wait_for 5 clean || true
sleep 0.5
shot 2c-both-versions-kept
expect "saved after Ctrl+S over a conflict" clean
expect "our version of Beta kept under its title" text_is Beta "texZWt of Beta"
other=$(titles notes.vel | grep -E '^Beta \(changed elsewhere [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\)$' || true)
expect "theirs kept as 'Beta (changed elsewhere …)'" test -n "$other"
[ -n "$other" ] && expect "theirs holds the outside text" text_is "$other" "Beta as changed outside"
echo "--- velctl titles after the three steps"
titles notes.vel
finish
