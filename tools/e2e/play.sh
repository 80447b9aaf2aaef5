#!/bin/bash
# Plays quorvel end to end with real input under a private Xvfb: walks the level, solves both
# puzzles and the riddles, escapes through the exit (mode "escape"), or waits out the time limit
# (mode "timeout"), or goes back to the configuration dialog on F1 (mode "dialog"). Screenshots,
# the sound output and a log go to OUTDIR.
# Usage: play.sh escape|timeout|dialog RUN_DIR OUTDIR
set -u
mode=$1
mkdir -p "$3"
out=$(cd "$3" && pwd)
# The game writes error.log into its working folder: give each run a folder of its own, linked to
# the built game and its assets, so that runs can go in parallel.
rm -rf "$out/run"
cp -rs "$(cd "$2" && pwd)" "$out/run"
rm -f "$out/run/error.log"
rundir=$out/run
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
trap "exit 1" TERM INT

printf '[general]\ndrivers = wave\n[wave]\nfile = %s/sound.wav\nsample-type = int16\n' "$out" >"$out/alsoft.conf"
export ALSOFT_CONF=$out/alsoft.conf
rm -f "$out/sound.wav"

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
    # Only the panel's corner: encoding a whole screenshot costs seconds on a busy machine.
    import -window root -crop 268x58+0+0 +repage "$out/pos.miff"
    "$here/readpos.sh" "$out/pos.miff"
}
# Holds KEY for the time that covers DIST units at 0.25 units per ms.
hold() {
    local ms
    ms=$(echo "$2 * 4" | bc)
    xdotool keydown "$1" sleep "$(echo "scale=3; $ms / 1000" | bc)" keyup "$1"
    sleep 0.4
}
# Walks to within TOL (x) and TOLZ of (X, Z) facing +z, strafing for x, correcting from the read-back position.
walk() {
    local tx=$1 tz=$2 tol=${3:-10} tolz=${4:-${3:-10}} p x z dx dz i
    for i in $(seq 12); do
        errorBox && finish
        p=$(pos)
        # A picture behind the panel hides the read-out: keep what is on show at once.
        [[ "$p" =~ ^-?[0-9]+\ -?[0-9]+$ ]] || { shot unreadable; note "position unreadable"; return 2; }
        x=${p% *}; z=${p#* }
        dx=$((tx - x)); dz=$((tz - z))
        [ ${dx#-} -le "$tol" ] && [ ${dz#-} -le "$tolz" ] && { note "at $x $z"; return 0; }
        if [ ${dx#-} -gt "$tol" ]; then
            if [ "$dx" -gt 0 ]; then hold d "$dx"; else hold a "${dx#-}"; fi
        fi
        if [ ${dz#-} -gt "$tolz" ]; then
            if [ "$dz" -gt 0 ]; then hold w "$dz"; else hold s "${dz#-}"; fi
        fi
    done
    fail "could not reach $tx $tz (at $(pos))"
    return 1
}
# 60 degrees right: the pictures face (0.866, 0, 0.5).
faceBoard() { xdotool mousemove_relative -- 889 0; sleep 0.5; }
faceAhead() { xdotool mousemove_relative -- -889 0; sleep 0.5; }
# A press of ordinary length: the game acts once per press, however long the key is held.
key() { xdotool keydown "$1" sleep 0.3 keyup "$1"; sleep 0.4; }
# Brings a room's picture up (shot NAME), pressing R again if the view has not changed.
examine() {
    local i
    for i in 1 2 3; do
        key r; sleep 2; shot "$2"
        changed "$1" "$2" && return 0
    done
    return 1
}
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
# Whether a screenshot shows BITMAP filling the window: both cut below the information panel and
# shrunk to a coarse grid, so that only the picture's large shapes and colours count.
fills() {
    local d
    convert "$out/$1.png" -crop 1280x500+0+300 +repage -resize 16x6! "$out/a.png"
    convert "$rundir/resources/textures/$2" -resize 1280x800! -crop 1280x500+0+300 +repage \
        -resize 16x6! "$out/b.png"
    d=$(compare -metric RMSE "$out/a.png" "$out/b.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    note "$1 against $2: $d"
    echo "$d" | awk '{exit !($1 < 0.15)}'
}
# RMS amplitude of the sound output between two game times (seconds since the window opened).
# The device starts writing before the window opens: OFFSET maps game time onto the file.
rms() {
    sox "$out/sound.wav" -n trim 2>/dev/null "$(echo "$1 + $offset" | bc)" "$(echo "$2 - $1" | bc)" stat 2>&1 |
        awk '/RMS +amplitude/{print $3}'
}
soundOffset() {
    local length
    # The header's length is only written when the device closes: count the bytes instead.
    length=$(echo "scale=3; $(stat -c %s "$out/sound.wav") / ($(soxi -r "$out/sound.wav" 2>/dev/null) * \
        $(soxi -c "$out/sound.wav" 2>/dev/null) * $(soxi -b "$out/sound.wav" 2>/dev/null) / 8)" | bc)
    offset=$(echo "$length - $(elapsed)" | bc)
    note "sound output: $length s, window opened at $offset s into it"
}
louder() { # louder NAME RMS_A RMS_B: A clearly above B
    note "$1: $2 against $3"
    echo "$2 $3" | awk '{exit !($1 > 1.5 * $2)}' || fail "$1 not audible"
}

if [ "$mode" = timeout ]; then
    sleep 30
    errorBox && finish
    shot 02-waiting
    while [ "$(elapsed | cut -d. -f1)" -lt 505 ]; do sleep 10; errorBox && finish; done
    shot 03-gameover
    fills 03-gameover gameover.bmp || fail "gameover.bmp does not fill the view"
    sleep 10
    soundOffset
    background=$(rms 2 10)
    echo "$background" | awk '{exit !($1 > 0.002)}' || fail "background silent ($background)"
    # The sting is not louder than the lab's hum and moans before it: only check it is heard.
    over=$(rms 503 513)
    note "after the time limit: $over"
    echo "$over" | awk '{exit !($1 > 0.005)}' || fail "nothing audible after the time limit"
    finish
fi

if [ "$mode" = dialog ]; then
    # How far ahead (z) the camera goes while KEY is held for the time of 100 units.
    advance() {
        local a b
        a=$(pos); hold "$1" 100; b=$(pos)
        [[ "$a $b" =~ ^-?[0-9]+\ -?[0-9]+\ -?[0-9]+\ -?[0-9]+$ ]] || { echo unreadable; return; }
        echo $((${b#* } - ${a#* }))
    }
    # The game's processor time (user and system, all threads, in clock ticks) over SECONDS.
    cpuTicks() {
        local a b
        a=$(awk '{print $14 + $15}' "/proc/$game/stat"); sleep "$1"
        b=$(awk '{print $14 + $15}' "/proc/$game/stat")
        echo $((b - a))
    }
    dialogUp() {
        xdotool search --sync --onlyvisible --name '^Group Members' >/dev/null 2>&1 &
        local waiter=$! i
        for i in $(seq 100); do kill -0 $waiter 2>/dev/null || return 0; sleep 0.2; done
        kill $waiter; return 1
    }
    # Fails with WHY unless KEY moves the camera ahead by most of the 100 units it was held for.
    expectMoves() {
        local a
        a=$(advance "$1")
        note "$1 moves the camera ahead by $a"
        [ "$a" != unreadable ] && [ "$a" -ge 60 ] || fail "$2 ($a)"
    }
    expectMoves w "W does not move the camera"

    # F1: the dialog comes back with the last choices: a window, so the resolution list is off
    # and two tabs reach the key list of the first action, which moves the camera ahead (W).
    # Down picks the key after W: X.
    key F1
    dialogUp || { fail "F1 did not bring the dialog back"; finish; }
    sleep 1
    shot 02-dialog-again
    xdotool key --delay 100 Tab Tab Down
    sleep 0.5
    shot 03-rebound
    xdotool key Return
    sleep 3
    errorBox && finish
    shot 04-after-go
    expectMoves x "the new key X does not move the camera"
    a=$(advance w)
    note "W moves the camera ahead by $a"
    [ "$a" != unreadable ] && [ "${a#-}" -le 3 ] || fail "W still moves the camera ($a)"

    # F1 and Cancel: the game stays suspended, keys change nothing, until its window is activated.
    key F1
    dialogUp || { fail "F1 did not bring the dialog back a second time"; finish; }
    sleep 1
    xdotool key Escape
    sleep 2
    # A suspended game draws nothing: the software renderer's work shows in the process's time.
    idle=$(cpuTicks 3)
    before=$(pos)
    hold x 100
    xdotool search --onlyvisible --name '^quorvel' windowfocus --sync
    sleep 1
    after=$(pos)
    busy=$(cpuTicks 3)
    note "suspended: $idle CPU ticks in 3 s; activated: $busy"
    [ "$idle" -le 10 ] && [ "$busy" -ge $((5 * idle + 30)) ] ||
        fail "the game did not stay suspended until activated ($idle against $busy ticks)"
    note "suspended at $before, after holding X and activating the window: $after"
    [ "$before" = "$after" ] || fail "the game moved while suspended ($before -> $after)"
    expectMoves x "the game did not go on once activated"
    shot 05-activated

    # Escape ends the game with 0.
    xdotool key Escape
    for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$game" 2>/dev/null; then
        fail "Escape did not end the game"
    else
        wait "$game"; code=$?; game=
        [ "$code" -eq 0 ] || fail "the game ended with $code"
    fi
    finish
fi

walk -145 40 25; walk 100 40 25; walk 148 61 9 11
faceBoard; shot 02-zombie-room
examine 02-zombie-room 03-zombie-puzzle || fail "zombie puzzle did not appear"
for k in y t y t t; do key $k; done
sleep 2; shot 04-zombie-solved
changed 03-zombie-puzzle 04-zombie-solved || fail "zombie puzzle not solved"
key r; faceAhead

walk 105 150 25; walk 105 900 25; walk 193 979 24 20
faceBoard; shot 05-riddle-room
examine 05-riddle-room 06-riddle1 || fail "riddle did not appear"
key 2; sleep 2; shot 07-riddle2
key 1; sleep 2; shot 08-riddle3
key 3; sleep 2; shot 09-riddles-solved
changed 06-riddle1 09-riddles-solved || fail "riddles not solved"
key r; faceAhead

walk 110 1100 25; walk 110 1850 25; walk 1050 1850 25; walk 1140 1865 18 9
faceBoard; shot 10-pyramid-room
examine 10-pyramid-room 11-pyramid-puzzle || fail "pyramid puzzle did not appear"
# Each puzzle room keeps its own selected disc: this one starts at the outer disc again.
for k in y t t; do key $k; done
sleep 2; shot 12-pyramid-solved
changed 11-pyramid-puzzle 12-pyramid-solved || fail "pyramid puzzle not solved"
key r; faceAhead

for wp in "1090 1800" "1090 1270" "1470 1270" "1470 -150" "480 -150"; do walk ${wp} 25; done
# The ending covers the view and locks the camera as soon as the exit zone (x 399..478,
# z -353..-329) is entered, and the position read-out behind it becomes unreliable: line up with
# the zone while the read-out is clear, then step in with one hold and look at once. The hold
# reaches 60 units past the zone: the ending starts on the frame whose step crosses it, and a
# busy machine's slow frames walk less than 0.25 units a millisecond.
walk 438 -157 36 25
p=$(pos)
z=${p#* }
hold s $((z + 353 + 60))
ending=$(elapsed)
note "exit reached after $ending s"
shot 13-end
fills 13-end end.bmp || fail "end.bmp does not fill the view"
sleep 10; shot 14-days-later
fills 14-days-later days_later.bmp || fail "days_later.bmp does not fill the view"
sleep 15; shot 15-broadcast-over
soundOffset
background=$(rms 2 10)
echo "$background" | awk '{exit !($1 > 0.002)}' || fail "background silent ($background)"
# The ending silences the hum and the moans, so the broadcast is measured on its own.
news=$(rms "$(echo "$ending + 13" | bc)" "$(echo "$ending + 25" | bc)")
note "broadcast: $news"
echo "$news" | awk '{exit !($1 > 0.01)}' || fail "broadcast not audible"
finish
