#!/usr/bin/env bash
# A start that cannot go on tells the player and ends the game with a status that is not 0, so
# that whoever started it (a launcher, a script) knows it did not run:
#   - no sound device (OpenAL Soft given only a driver that does not exist): after Go, one box
#     names the sound card's failure and the engine's, after their two lines in error.log;
#   - no display at all: the dialog cannot open; its line goes to error.log and, with no screen
#     to show a box on, to the terminal.
# And a start that can go on: with the audio folder empty, the sound files that fail together come
# in one box, and the game goes on.
#   start-failures.sh RUN_DIR OUTDIR
set -uo pipefail
rundir=$(cd "$1" && pwd) out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
DEADLINE=${DEADLINE:-180}
rm -rf "$out" && mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

# The sanitizer build's leak check at exit is not this test's question (the soak measures leaks): a
# library unloaded by then can leave a report no suppression names, and the status would be its.
if ldd "$rundir/quorvel" | grep libasan >/dev/null; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
within() { # within WHAT COMMAND...: waits for the command to succeed, DEADLINE seconds at most
    local what=$1 end=$((SECONDS + DEADLINE))
    shift
    while ! "$@"; do
        [ "$SECONDS" -lt "$end" ] || { echo "no $what in $DEADLINE s"; return 1; }
        sleep 0.2
    done
}
game=
trap '[ -n "$game" ] && kill -KILL "$game" 2>/dev/null; [ -n "${displayServer:-}" ] && kill "$displayServer" 2>/dev/null' EXIT

# A fresh folder for each start, with the run folder's files, its own log and its own settings.
startIn() {
    rm -rf "$out/$1" && mkdir -p "$out/$1" && ln -s "$rundir"/* "$out/$1/" && cd "$out/$1"
}
ended() { ! kill -0 "$game" 2>/dev/null; }
# SDL names its boxes in UTF-8 only, which xdotool's name search does not read; xwininfo does.
errorBoxes() { xwininfo -root -tree 2>/dev/null | grep -c '^ *0x[0-9a-fA-F]* "Error": '; }
anyBox() { [ "$(errorBoxes)" -gt 0 ]; }
dialogShown() { xdotool search --onlyvisible --name '^Group Members' >/dev/null 2>&1; }
pressGo() {
    local w
    w=$(xdotool search --onlyvisible --name '^Group Members' | head -1)
    xdotool windowfocus --sync "$w" key --window "$w" Return
}
boxIds() { xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) "Error": .*/\1/p'; }
# Return on each of the boxes given until none of them is left: a key that reaches a box before it
# is ready is lost, so it goes again. A box that comes up afterwards is not touched, and is seen.
returnOn() {
    local b left=0
    for b in "$@"; do
        xwininfo -id "$b" >/dev/null 2>&1 || continue
        left=1
        xdotool windowfocus --sync "$((b))" key --window "$((b))" Return 2>/dev/null
    done
    [ "$left" -eq 0 ]
}
closeBoxes() {
    local ids
    ids=$(boxIds)
    # shellcheck disable=SC2086 # one id a word
    within "the boxes closed" returnOn $ids
}

echo "== no sound device"
startDisplay "$out"
startIn nosound || exit 1
printf '[general]\ndrivers = nosuchdriver\n' >alsoft.conf
ALSOFT_CONF=$PWD/alsoft.conf XDG_CONFIG_HOME=$PWD/config setpriv --pdeathsig KILL \
    "$rundir/quorvel" >game.out 2>&1 &
game=$!
if within "dialog" dialogShown; then
    pressGo
    within "error box" anyBox || fail "no box after Go"
    [ "$(errorBoxes)" -eq 1 ] || fail "$(errorBoxes) boxes at once"
    import -window root "$out/nosound-box.png" 2>/dev/null
    expected=$'SoundCard::11 Couldn\'t initialize the performance object\nEngine::15 Failed to set up the Sound Card Component'
    [ "$(cat error.log 2>/dev/null)" = "$expected" ] || fail "error.log: $(cat error.log 2>/dev/null)"
    closeBoxes
    within "end of the game" ended || fail "the game went on after its box"
    ended && ! anyBox || fail "a second box"
else
    fail "no dialog"
fi
kill -KILL "$game" 2>/dev/null
wait "$game"
status=$?
echo "status $status"
[ "$status" -eq 1 ] || fail "the game without a sound device ended with status $status"

echo "== no sound files"
# The three sounds the game starts with fail in its first frame: one box lists them, and the game
# goes on once it is closed (a second box would hold Escape back).
startIn nofiles || exit 1
rm resources && mkdir -p resources/audio && ln -s "$rundir"/resources/textures resources/ &&
    printf '[general]\ndrivers = null\n' >alsoft.conf || exit 1
ALSOFT_CONF=$PWD/alsoft.conf XDG_CONFIG_HOME=$PWD/config setpriv --pdeathsig KILL \
    "$rundir/quorvel" >game.out 2>&1 &
game=$!
gameShown() { xdotool search --onlyvisible --name '^quorvel \(' >/dev/null 2>&1; }
if within "dialog" dialogShown; then
    pressGo
    within "error box" anyBox || fail "no box after Go"
    [ "$(errorBoxes)" -eq 1 ] || fail "$(errorBoxes) boxes at once"
    [ "$(grep -c "^Segment::14 Couldn't load sound file .*\.wav: No such file or directory$" error.log)" -eq 3 ] ||
        fail "error.log: $(cat error.log 2>/dev/null)"
    closeBoxes
    within "game window" gameShown || fail "no game window"
    g=$(xdotool search --onlyvisible --name '^quorvel \(' | head -1)
    xdotool windowfocus --sync "$g" key --window "$g" Escape
    within "end of the game on Escape" ended || fail "Escape did not end the game"
else
    fail "no dialog"
fi
kill -KILL "$game" 2>/dev/null
wait "$game"
status=$?
[ "$status" -eq 0 ] || fail "the game without its sound files ended with status $status"
[ "$(wc -l <error.log)" -eq 3 ] || fail "more reports: $(cat error.log)"

echo "== no display"
startIn nodisplay || exit 1
# A display number no server answers on, and no other video system to fall back to.
DISPLAY=:65000 SDL_VIDEODRIVER=x11 XDG_CONFIG_HOME=$PWD/config "$rundir/quorvel" >game.out 2>&1
status=$?
echo "status $status; error.log: $(cat error.log 2>/dev/null); terminal: $(cat game.out)"
[ "$status" -eq 1 ] || fail "the game without a display ended with status $status"
grep -q '^UserDialog::20 Failed to open the configuration dialog: ' error.log ||
    fail "no UserDialog::20 line in error.log"
grep -q '^Dialog Error: UserDialog::20 Failed to open the configuration dialog: ' game.out ||
    fail "nothing said on the terminal"

echo "done with $failures failure(s)"
[ "$failures" -eq 0 ]
