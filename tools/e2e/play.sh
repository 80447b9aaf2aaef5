#!/bin/bash
# Plays quorvel end to end with real input under a private Xvfb: walks the level, solves both
# puzzles and the riddles, escapes through the exit (mode "escape"), or waits out the time limit
# (mode "timeout"), or goes back to the configuration dialog on F1 (mode "dialog"). Screenshots,
# the sound output and a log go to OUTDIR.
# Usage: play.sh escape|timeout|dialog RUN_DIR OUTDIR
set -u
# The run ends with whoever started it (ctest, a shell): the parent-death signal, set once.
[ -n "${E2E_WATCHED:-}" ] || E2E_WATCHED=1 exec setpriv --pdeathsig TERM "$0" "$@"
mode=$1
mkdir -p "$3"
out=$(cd "$3" && pwd)

# How long a key is held for one press: the length of a player's ordinary press. The game acts
# once a press however long the key is held, and a longer press is not lost in a slow frame.
PRESS_MS=300
# The game takes one key action per 200 ms of its time. Selecting a disc shows nothing, so after
# it the next key waits out that guard and a slow frame.
SELECT_GAP=0.6
# The longest wait for any state the run expects: generous, for a machine busy with other work.
DEADLINE=90

# The game writes error.log into its working folder: give each run a folder of its own, linked to
# the built game and its assets, so that runs can go in parallel.
rm -rf "$out/run"
cp -rs "$(cd "$2" && pwd)" "$out/run"
rm -f "$out/run/error.log"
rundir=$out/run
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
log=$out/play.log
: >"$log"
note() { echo "[$(date +%T)] $*" | tee -a "$log"; }
failures=0
fail() { note "FAIL: $*"; failures=$((failures + 1)); }

# Everything this run starts ends with it: on any exit, on a signal, and (through the parent-death
# signal) even when the run itself is killed outright.
game=
cleanup() {
    local p
    for p in $game $(jobs -p); do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" TERM INT HUP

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
# Polls until COMMAND succeeds; after DEADLINE seconds notes that WHAT never came and fails.
# An error box of the game ends the run at once.
awaiting() { # awaiting WHAT COMMAND...
    local what=$1 end=$((SECONDS + DEADLINE))
    shift
    until "$@"; do
        errorBox && finish
        [ "$SECONDS" -ge "$end" ] && { note "waited $DEADLINE s in vain for $what"; return 1; }
        sleep 0.2
    done
}

# A display of our own, so this can run beside the other display tests.
exec 3>"$out/display"
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp &>/dev/null &
awaiting "the X server" test -s "$out/display" || exit 1
export DISPLAY=:$(head -1 "$out/display")

printf '[general]\ndrivers = wave\n[wave]\nfile = %s/sound.wav\nsample-type = int16\n' "$out" >"$out/alsoft.conf"
export ALSOFT_CONF=$out/alsoft.conf
rm -f "$out/sound.wav"

cd "$rundir" || exit 1
setpriv --pdeathsig KILL ./quorvel >"$out/game.out" 2>&1 &
game=$!

shot() { import -window root "$out/$1.png"; }
elapsed() { echo "$(date +%s.%N) - $start" | bc; }

# The position "x z" read from the information panel, or nothing when it cannot be read. Only
# the panel's corner: encoding a whole screenshot costs seconds on a busy machine.
pos() {
    local p
    import -window root -crop 268x58+0+0 +repage "$out/pos.miff"
    p=$("$here/readpos.sh" "$out/pos.miff")
    [[ "$p" =~ ^-?[0-9]+\ -?[0-9]+$ ]] && echo "$p"
}
# The camera at rest: the read-out has not changed for a second (on a busy machine a frame may
# take longer than one read). Sets position.
position=
since=0
settled() {
    local p
    p=$(pos)
    if [ -z "$p" ] || [ "$p" != "$position" ]; then
        position=$p
        since=$(date +%s.%N)
        return 1
    fi
    echo "$(date +%s.%N) - $since >= 1" | bc | grep -q 1
}
rest() {
    position=
    awaiting "the position read-out to settle" settled || { note "last read: '$position'"; return 1; }
}

# Holds KEY for the time that covers DIST units at 0.25 units per ms, then waits for the camera
# to come to rest.
hold() {
    xdotool keydown "$1" sleep "$(echo "scale=3; $2 * 4 / 1000" | bc)" keyup "$1"
    rest
}
# One press of KEY.
key() { xdotool keydown "$1" sleep "$(echo "scale=3; $PRESS_MS / 1000" | bc)" keyup "$1"; }

# The middle of the view, in a form that is quick to write and read on a busy machine.
look() { import -window root -gravity center -crop 600x500+0+0 +repage "$out/$1.miff"; }
# How much two images differ (normalised RMSE), the middle of the view for screenshots.
difference() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
clearly() { echo "$1" | awk '{exit !($1 > 0.08)}'; }
# Whether the middle of the view differs clearly between two screenshots.
changed() {
    local d
    convert "$out/$1.png" -gravity center -crop 600x500+0+0 +repage "$out/a.png"
    convert "$out/$2.png" -gravity center -crop 600x500+0+0 +repage "$out/b.png"
    d=$(difference "$out/a.png" "$out/b.png")
    note "change $1 -> $2: $d"
    clearly "$d"
}
turned() { look now && clearly "$(difference "$out/before.miff" "$out/now.miff")"; }
# Does ACTION (a command) and waits until the view differs clearly from what was on show before
# it; then takes screenshot NAME.
changeView() { # changeView NAME ACTION...
    local name=$1
    shift
    look before
    "$@"
    awaiting "the view to change after '$*'" turned || { shot "$name"; return 1; }
    note "$name: the view changed by $(difference "$out/before.miff" "$out/now.miff") after '$*'"
    shot "$name"
}

# Walks to within TOL (x) and TOLZ of (X, Z) facing +z, strafing for x, correcting from the
# read-back position.
walk() {
    local tx=$1 tz=$2 tol=${3:-10} tolz=${4:-${3:-10}} x z dx dz i blocked=
    rest || { shot unreadable; fail "position unreadable before walking to $tx $tz"; return 2; }
    # A correction step moves the camera by at least one frame's walk, which depends on the frame
    # rate: each step is measured anew from the read-back position.
    for i in $(seq 30); do
        x=${position% *}; z=${position#* }
        dx=$((tx - x)); dz=$((tz - z))
        [ ${dx#-} -le "$tol" ] && [ ${dz#-} -le "$tolz" ] && { note "at $x $z"; return 0; }
        if [ ${dx#-} -gt "$tol" ]; then
            if [ "$dx" -gt 0 ]; then hold d "$dx"; else hold a "${dx#-}"; fi
            # Held up by a wall off the line: come back to the line's middle.
            [ "${position% *}" = "$x" ] && blocked=1
        fi
        if [ ${dz#-} -gt "$tolz" ] || { [ -n "$blocked" ] && [ ${dz#-} -gt 3 ]; }; then
            blocked=
            if [ "$dz" -gt 0 ]; then hold w "$dz"; else hold s "${dz#-}"; fi
        fi
        # A picture behind the panel hides the read-out: keep what is on show at once.
        [ -n "$position" ] || { shot unreadable; fail "position unreadable on the way to $tx $tz"; return 2; }
    done
    fail "could not reach $tx $tz (at $position)"
    return 1
}
# 60 degrees right: the pictures face (0.866, 0, 0.5).
faceBoard() { changeView "$1" xdotool mousemove_relative -- 889 0 || fail "the view did not turn right"; }
faceAhead() { changeView "$1" xdotool mousemove_relative -- -889 0 || fail "the view did not turn back"; }
# Presses R to bring a room's picture up (screenshot NAME).
examine() { changeView "$1" key r; }
# Presses each KEY in turn, waiting for the picture to change after each but Y (select); the
# last view is screenshot NAME.
keys() { # keys NAME KEY...
    local name=$1 k
    shift
    for k in "$@"; do
        if [ "$k" = y ]; then
            key y
            sleep "$SELECT_GAP"
        else
            changeView "$name" key "$k" || { fail "no change after $k"; return 1; }
        fi
    done
}
# Whether a screenshot shows BITMAP filling the window: both cut below the information panel and
# shrunk to a coarse grid, so that only the picture's large shapes and colours count. The ending
# pictures are stored mirrored (the board shows its texture turned round), so the bitmap is
# mirrored back before the comparison. Quiet when a third argument is given.
fills() {
    local d
    convert "$out/$1" -crop 1280x500+0+300 +repage -resize 16x6! "$out/a.png"
    convert "$rundir/resources/textures/$2" -flop -resize 1280x800! -crop 1280x500+0+300 +repage \
        -resize 16x6! "$out/b.png"
    d=$(compare -metric RMSE "$out/a.png" "$out/b.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    [ -n "${3:-}" ] || note "$1 against $2: $d"
    echo "$d" | awk '{exit !($1 < 0.15)}'
}
# Takes screenshot NAME until it shows BITMAP.
showing() {
    import -window root "$out/now.miff" && fills now.miff "$2" quiet && mv "$out/now.miff" "$out/$1.miff" &&
        convert "$out/$1.miff" "$out/$1.png"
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
# The lab's hum in the first seconds, measured early: OpenAL Soft's wave writer falls behind the
# clock on a busy machine (4.5 s over a 500 s run was seen), so an offset taken at the end places
# the first seconds before the file begins.
backgroundHeard() {
    awaiting "the clock at 12 s" past 12
    soundOffset
    local background
    background=$(rms 2 10)
    echo "$background" | awk '{exit !($1 > 0.002)}' || fail "background silent ($background)"
}
louder() { # louder NAME RMS_A RMS_B: A clearly above B
    note "$1: $2 against $3"
    echo "$2 $3" | awk '{exit !($1 > 1.5 * $2)}' || fail "$1 not audible"
}
# Whether the game's clock (seconds since its window opened) has reached SECONDS.
past() { echo "$(elapsed) >= $1" | bc | grep -q 1; }
# The windows of the configuration dialog on show, and whether one of them has the keyboard.
dialogWindows() { xdotool search --onlyvisible --name '^Group Members' 2>/dev/null; }
dialogGone() { [ -z "$(dialogWindows)" ]; }
gameWindow() { xdotool search --onlyvisible --name '^quorvel' >/dev/null 2>&1; }

# The dialog: "Go" is enabled at once, as soon as the dialog has the keyboard.
awaiting "the dialog with the keyboard" dialogFocused || { fail "no dialog"; finish; }
xdotool key Return
awaiting "the game window" gameWindow || { fail "no game window"; finish; }
start=$(date +%s.%N)
note "game window up"
awaiting "the position read-out" pos >/dev/null || fail "no position on show"
shot 01-start

if [ "$mode" = timeout ]; then
    awaiting "the clock at 30 s" past 30
    shot 02-waiting
    backgroundHeard
    # The time limit is 500 s.
    DEADLINE=600 awaiting "the clock at 495 s" past 495
    awaiting "the game-over picture" showing 03-gameover gameover.bmp || shot 03-gameover
    note "game over seen after $(elapsed) s"
    fills 03-gameover.png gameover.bmp || fail "gameover.bmp does not fill the view"
    # The sound measured below must have been written.
    awaiting "the clock at 515 s" past 515
    soundOffset
    # The sting is not louder than the lab's hum and moans before it: only check it is heard.
    over=$(rms 503 513)
    note "after the time limit: $over"
    echo "$over" | awk '{exit !($1 > 0.005)}' || fail "nothing audible after the time limit"
    finish
fi

if [ "$mode" = dialog ]; then
    # How far ahead (z) the camera goes while KEY is held for the time of 100 units.
    advance() {
        local a
        rest || { echo unreadable; return; }
        a=$position
        hold "$1" 100 || { echo unreadable; return; }
        echo $((${position#* } - ${a#* }))
    }
    # The game's processor time (user and system, all threads, in clock ticks) over SECONDS.
    cpuTicks() {
        local a b
        a=$(awk '{print $14 + $15}' "/proc/$game/stat"); sleep "$1"
        b=$(awk '{print $14 + $15}' "/proc/$game/stat")
        echo $((b - a))
    }
    # Fails with WHY unless KEY moves the camera clearly ahead in the time of 100 units: a quarter
    # of that at least, since the frames that see the key go down and up may each be slow.
    expectMoves() {
        local a
        a=$(advance "$1")
        note "$1 moves the camera ahead by $a"
        [ "$a" != unreadable ] && [ "$a" -ge 25 ] || fail "$2 ($a)"
    }
    expectMoves w "W does not move the camera"

    # F1: the dialog comes back with the last choices: a window, so the resolution list is off
    # and two tabs reach the key list of the first action, which moves the camera ahead (W).
    # Down picks the key after W: X.
    key F1
    awaiting "the dialog after F1" dialogFocused || { fail "F1 did not bring the dialog back"; finish; }
    shot 02-dialog-again
    xdotool key --delay 100 Tab Tab Down
    shot 03-rebound
    xdotool key Return
    awaiting "the dialog to close on Go" dialogGone || fail "Go did not close the dialog"
    awaiting "the position read-out after Go" pos >/dev/null
    shot 04-after-go
    expectMoves x "the new key X does not move the camera"
    a=$(advance w)
    note "W moves the camera ahead by $a"
    [ "$a" != unreadable ] && [ "${a#-}" -le 3 ] || fail "W still moves the camera ($a)"

    # F1 and Cancel: the game stays suspended, keys change nothing, until its window is activated.
    key F1
    awaiting "the dialog after the second F1" dialogFocused ||
        { fail "F1 did not bring the dialog back a second time"; finish; }
    xdotool key Escape
    awaiting "the dialog to close on Escape" dialogGone || fail "Escape did not close the dialog"
    # A suspended game draws nothing: the software renderer's work shows in the process's time.
    idle=$(cpuTicks 3)
    rest
    before=$position
    hold x 100
    timeout "$DEADLINE" xdotool search --onlyvisible --name '^quorvel' windowfocus --sync
    # Drawing again, the game soon spends far more than it did in the same time suspended.
    ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
    activated=$(ticks)
    working() { [ $(($(ticks) - activated)) -ge $((5 * idle + 30)) ]; }
    awaiting "the game to draw again once activated" working
    busy=$(($(ticks) - activated))
    rest
    after=$position
    note "suspended: $idle CPU ticks in 3 s; activated: $busy"
    [ "$idle" -le 10 ] && [ "$busy" -ge $((5 * idle + 30)) ] ||
        fail "the game did not stay suspended until activated ($idle against $busy ticks)"
    note "suspended at $before, after holding X and activating the window: $after"
    [ "$before" = "$after" ] || fail "the game moved while suspended ($before -> $after)"
    expectMoves x "the game did not go on once activated"
    shot 05-activated

    # Escape ends the game with 0.
    xdotool key Escape
    ended() { ! kill -0 "$game" 2>/dev/null; }
    if awaiting "the game to end on Escape" ended; then
        wait "$game"; code=$?; game=
        [ "$code" -eq 0 ] || fail "the game ended with $code"
    else
        fail "Escape did not end the game"
    fi
    finish
fi

backgroundHeard

# A puzzle room: face the picture, bring it up (NAME1), press KEYS (the last view NAME2), and
# check the picture changed from the first view to the last.
puzzle() { # puzzle ROOM PICTURE SOLVED KEY...
    local room=$1 picture=$2 solved=$3
    shift 3
    faceBoard "$room"
    examine "$picture" || fail "$picture: the picture did not appear"
    keys "$solved" "$@"
    changed "$picture" "$solved" || fail "$picture: the puzzle is not solved"
    changeView "$solved-closed" key r || fail "$picture: R did not put the picture away"
    faceAhead "$solved-ahead"
}

walk -145 40 25; walk 100 40 25; walk 148 61 9 11
puzzle 02-zombie-room 03-zombie-puzzle 04-zombie-solved y t y t t

walk 105 150 25; walk 105 900 25; walk 193 979 24 20
faceBoard 05-riddle-room
examine 06-riddle1 || fail "riddle did not appear"
changeView 07-riddle2 key 2 || fail "the first answer changed nothing"
changeView 08-riddle3 key 1 || fail "the second answer changed nothing"
changeView 09-riddles-solved key 3 || fail "the third answer changed nothing"
changed 06-riddle1 09-riddles-solved || fail "riddles not solved"
changeView 09-riddles-closed key r || fail "R did not put the riddles away"
faceAhead 09-riddles-ahead

walk 110 1100 25; walk 110 1850 25; walk 1050 1850 25; walk 1140 1865 18 9
puzzle 10-pyramid-room 11-pyramid-puzzle 12-pyramid-solved y t t

for wp in "1090 1800" "1090 1270" "1470 1270" "1470 -150" "480 -150"; do walk ${wp} 25; done
# The ending covers the view and locks the camera as soon as the camera stands in the exit zone
# (x 399..478, z -353..-329), and the position read-out behind it becomes unreliable: line up
# with the zone while the read-out is clear, then step towards the zone's middle, looking for
# the ending after each step, until it shows; a step past the zone is walked back. However long
# the game's frames are, each step is measured from the position read after the last one.
# Near the middle of the zone across it: from its side edge the escape picture stands off to the side
# of the view and is not seen to fill it.
walk 438 -157 12 25
# Either the ending shows or the camera comes to rest outside the zone.
# The read-out is rounded: a position on the zone's edge may lie just outside it, so only one
# clear of the edges by two units counts as inside.
outside() { local z=${position#* }; [ "$z" -gt -331 ] || [ "$z" -lt -351 ]; }
atExit() { showing 13-end end.bmp || { settled && outside; }; }
entered=
for step in $(seq 24); do
    z=${position#* }
    if [ "$z" -gt -331 ]; then
        xdotool keydown s sleep "$(echo "scale=3; ($z + 341) * 4 / 1000" | bc)" keyup s
    elif [ "$z" -lt -351 ]; then
        note "past the exit zone at $position: stepping back"
        xdotool keydown w sleep "$(echo "scale=3; (-341 - $z) * 4 / 1000" | bc)" keyup w
    fi
    position=
    awaiting "the ending or a position outside the exit zone" atExit || break
    # The read-out may have gone wrong behind an ending that came just after the last look.
    showing 13-end end.bmp && { entered=1; break; }
done
ending=$(elapsed)
if [ -n "$entered" ]; then
    note "exit reached after $ending s, in $step step(s)"
else
    fail "the ending did not come (last read: $position)"
    shot 13-end
fi
fills 13-end.png end.bmp || fail "end.bmp does not fill the view"
awaiting "the days-later picture" showing 14-days-later days_later.bmp || shot 14-days-later
fills 14-days-later.png days_later.bmp || fail "days_later.bmp does not fill the view"
# The broadcast is measured until 25 s after the ending: it must have been written.
awaiting "the clock 27 s after the ending" past "$(echo "$ending + 27" | bc)"
shot 15-broadcast-over
soundOffset
# The ending silences the hum and the moans, so the broadcast is measured on its own.
news=$(rms "$(echo "$ending + 13" | bc)" "$(echo "$ending + 25" | bc)")
note "broadcast: $news"
echo "$news" | awk '{exit !($1 > 0.01)}' || fail "broadcast not audible"
finish
