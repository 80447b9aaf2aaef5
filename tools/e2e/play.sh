#!/bin/bash
# Plays quorvel end to end with real input under a private Xvfb: walks the level, solves both
# puzzles and the riddles, escapes through the exit (mode "escape"), or waits out the time limit
# (mode "timeout"). Screenshots, the sound output and a log go to OUTDIR.
# Usage: play.sh escape|timeout RUN_DIR OUTDIR
set -u
mode=$1
rundir=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
log=$out/play.log
: >"$log"
note() { echo "[$(date +%T)] $*" | tee -a "$log"; }
failures=0
fail() { note "FAIL: $*"; failures=$((failures + 1)); }

# A display of our own, so this can run beside the other display tests.
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp &>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$out/display")
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT

printf '[general]\ndrivers = wave\n[wave]\nfile = %s/sound.wav\nsample-type = int16\n' "$out" >"$out/alsoft.conf"
export ALSOFT_CONF=$out/alsoft.conf
rm -f "$rundir/error.log" "$out/sound.wav"

cd "$rundir" || exit 1
./quorvel >"$out/game.out" 2>&1 &
game=$!

errorBox() {
    # The box is modal and logs its text: dismiss it and stop.
    [ -s "$rundir/error.log" ] || return 1
    fail "error box: $(cat "$rundir/error.log")"
    xdotool key Return
    return 0
}
finish() {
    errorBox
    note "done with $failures failure(s)"
    [ "$failures" -eq 0 ]
    exit $?
}
shot() { import -window root "$out/$1.png"; }

# The dialog: "Go" is enabled at once.
for _ in $(seq 100); do xdotool search --name 'Group Members' >/dev/null 2>&1 && break; sleep 0.2; done
sleep 1
xdotool key Return
for _ in $(seq 100); do xdotool search --name '^quorvel' >/dev/null 2>&1 && break; sleep 0.2; done
start=$(date +%s.%N)
note "game window up"
sleep 3
errorBox && finish
shot 01-start

elapsed() { echo "$(date +%s.%N) - $start" | bc; }

pos() {
    import -window root "$out/pos.png"
    "$here/readpos.sh" "$out/pos.png"
}
# Holds KEY for the time that covers DIST units at 0.25 units per ms.
hold() {
    local ms
    ms=$(echo "$2 * 4" | bc)
    xdotool keydown "$1" sleep "$(echo "scale=3; $ms / 1000" | bc)" keyup "$1"
    sleep 0.4
}
# Walks to (X, Z) facing +z, strafing for x, correcting from the read-back position.
walk() {
    local tx=$1 tz=$2 tol=${3:-10} p x z dx dz i
    for i in $(seq 12); do
        errorBox && finish
        p=$(pos); x=${p% *}; z=${p#* }
        dx=$((tx - x)); dz=$((tz - z))
        [ ${dx#-} -le "$tol" ] && [ ${dz#-} -le "$tol" ] && { note "at $x $z"; return 0; }
        if [ ${dx#-} -gt "$tol" ]; then
            if [ "$dx" -gt 0 ]; then hold d "$dx"; else hold a "${dx#-}"; fi
        fi
        if [ ${dz#-} -gt "$tol" ]; then
            if [ "$dz" -gt 0 ]; then hold w "$dz"; else hold s "${dz#-}"; fi
        fi
    done
    p=$(pos)
    fail "could not reach $tx $tz (at $p)"
    return 1
}
# 60 degrees right: the pictures face (0.866, 0, 0.5).
faceBoard() { xdotool mousemove_relative -- 889 0; sleep 0.5; }
faceAhead() { xdotool mousemove_relative -- -889 0; sleep 0.5; }
key() { xdotool keydown "$1" sleep 0.25 keyup "$1"; sleep 0.4; }
# Mean brightness (0..1) of the middle of a screenshot.
centre() { convert "$out/$1.png" -gravity center -crop 400x300+0+0 -colorspace gray -format '%[fx:mean]' info:; }
# Whether the middle of the view differs clearly between two screenshots (normalised RMSE).
changed() {
    local d
    convert "$out/$1.png" -gravity center -crop 600x500+0+0 +repage "$out/a.png"
    convert "$out/$2.png" -gravity center -crop 600x500+0+0 +repage "$out/b.png"
    d=$(compare -metric RMSE "$out/a.png" "$out/b.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    note "change $1 -> $2: $d"
    echo "$d" | awk '{exit !($1 > 0.08)}'
}
same() { compare -metric RMSE "$out/$1.png" "$out/$2.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }

if [ "$mode" = timeout ]; then
    sleep 30
    errorBox && finish
    shot 02-waiting
    while [ "$(elapsed | cut -d. -f1)" -lt 505 ]; do sleep 10; errorBox && finish; done
    shot 03-gameover
    sleep 5
    finish
fi

for wp in "-145 40" "0 40" "100 40" "156 61"; do walk ${wp}; done
faceBoard; shot 02-zombie-room
key r; sleep 1; shot 03-zombie-puzzle
changed 02-zombie-room 03-zombie-puzzle || fail "zombie puzzle did not appear"
for k in y t y t t; do key $k; done
sleep 1; shot 04-zombie-solved
changed 03-zombie-puzzle 04-zombie-solved || fail "zombie puzzle not solved"
key r; faceAhead

for wp in "105 150" "105 250" "105 900" "193 979"; do walk ${wp}; done
faceBoard; shot 05-riddle-room
key r; sleep 1; shot 06-riddle1
changed 05-riddle-room 06-riddle1 || fail "riddle did not appear"
key 2; sleep 1; shot 07-riddle2
key 1; sleep 1; shot 08-riddle3
key 3; sleep 1; shot 09-riddles-solved
key r; faceAhead

for wp in "110 1100" "110 1850" "1050 1850" "1147 1865"; do walk ${wp} 8; done
faceBoard; shot 10-pyramid-room
key r; sleep 1; shot 11-pyramid-puzzle
changed 10-pyramid-room 11-pyramid-puzzle || fail "pyramid puzzle did not appear"
for k in y y t t; do key $k; done
sleep 1; shot 12-pyramid-solved
changed 11-pyramid-puzzle 12-pyramid-solved || fail "pyramid puzzle not solved"
key r; faceAhead

for wp in "1090 1800" "1090 1700" "1090 1270" "1470 1270" "1470 -150" "480 -150" "438 -341"; do walk ${wp} 8; done
ending=$(elapsed)
note "exit reached after $ending s"
sleep 1; shot 13-end
sleep 11; shot 14-days-later
sleep 15; shot 15-broadcast-over
echo "$ending" >"$out/ending-at"
finish
