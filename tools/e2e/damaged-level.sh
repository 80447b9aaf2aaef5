#!/usr/bin/env bash
# The game started with a damaged level: a copy of the run folder whose level file is LEVEL (a
# file that makes Assimp's own reader read out of bounds). The game either reports it once, in one
# box and one log line, and goes on without the level, or draws what could be read; either way it
# ends cleanly on Escape, and under the sanitizer build with no sanitizer report from the game.
#   damaged-level.sh RUN_DIR OUTDIR LEVEL
set -uo pipefail
rundir=$1 out=$2 level=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DEADLINE=${DEADLINE:-180}
rm -rf "$out" && mkdir -p "$out" || exit 1
cp -r "$rundir" "$out/run" && cp "$level" "$out/run/ostrum_levelv8.X" || exit 1
rm -f "$out/run/error.log"

trap 'kill $(jobs -p) 2>/dev/null' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
awaiting() { # awaiting WHAT COMMAND...
    local what=$1 end=$((SECONDS + DEADLINE))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && { echo "waited $DEADLINE s in vain for $what"; return 1; }
        sleep 0.2
    done
}

exec 3>"$out/display"
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp &>/dev/null &
awaiting "the X server" test -s "$out/display" || exit 1
export DISPLAY=:$(head -1 "$out/display")
printf '[general]\ndrivers = null\n' >"$out/alsoft.conf"
export ALSOFT_CONF=$out/alsoft.conf XDG_CONFIG_HOME=$out/config
# Sanitizer reports go to files of their own, so that none is missed among the game's output.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$out/asan"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$out/ubsan"
# Under the sanitizer the GL driver stays loaded for the whole run, as in the display tests: its
# process-lifetime caches would otherwise show at exit as leaks of a module no suppression names.
preload=""
cd "$out/run" || exit 1
# Not `grep -q`: it stops reading at the first match, and with pipefail the writer cut short makes
# the whole test false now and then.
if ldd ./quorvel | grep libasan >/dev/null; then
    for d in /usr/lib/*/dri/swrast_dri.so; do [ -f "$d" ] && preload=$d && break; done
    # Leaks are not this test's question (the soak measures them), and at exit LeakSanitizer now
    # and then reports 112 bytes from a library unloaded by then, which no suppression can name:
    # memory errors and undefined behaviour in the game's process are what is checked here.
    export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0:detect_leaks=0"
fi
LD_PRELOAD=$preload setpriv --pdeathsig KILL ./quorvel >"$out/game.out" 2>&1 &
game=$!

# The dialog is the game's first window that is neither the game's nor a box: give it the
# keyboard and press Go.
dialogWindow() {
    local w
    for w in $(xdotool search --pid "$game" --onlyvisible --name . 2>/dev/null); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in
        "quorvel ("* | Error) ;;
        *) echo "$w"; return 0 ;;
        esac
    done
    return 1
}
# SDL names its boxes in UTF-8 only, which xdotool's name search does not read; xwininfo does.
boxes() { xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) "Error": .*/\1/p'; }
gameWindow() { xdotool search --pid "$game" --onlyvisible --name '^quorvel \(' >/dev/null 2>&1; }
logged() { [ -s error.log ]; }

readout() {
    import -window root -crop 268x58+0+0 +repage "$out/pos.miff" &&
        [[ "$("$here/readpos.sh" "$out/pos.miff")" =~ ^-?[0-9]+\ -?[0-9]+$ ]]
}
awaiting "the dialog" dialogWindow >/dev/null || { fail "no dialog"; exit 1; }
w=$(dialogWindow)
xdotool windowfocus --sync "$w" key --window "$w" Return
# Either the level is refused, or what its reader could make of it is drawn. A refusal is logged
# at once, during the set-up, but its box comes with the other reports of the start, after the
# first frame: the log, written before any frame, tells which way it went.
boxOrFrame() { [ -n "$(boxes)" ] || logged || { gameWindow && readout; }; }
awaiting "an error box or a frame" boxOrFrame || fail "neither a box nor a frame"
if logged || [ -n "$(boxes)" ]; then
    hasBox() { [ -n "$(boxes)" ]; }
    awaiting "the box" hasBox || fail "a line in error.log but no box"
    awaiting "the log line" logged || fail "a box but nothing in error.log"
    echo "error.log: $(cat error.log 2>/dev/null)"
    grep -q '^Display::20 .*ostrum_levelv8\.X' error.log || fail "the line is not Display::20 on the level"
    import -window root "$out/box.png"
    # Return until the box is gone: a key that reaches a box before it is ready is lost.
    box=$(boxes)
    returnOnBox() {
        local b left=0
        for b in $box; do
            xwininfo -id "$b" >/dev/null 2>&1 || continue
            left=1
            xdotool windowfocus --sync "$((b))" key --window "$((b))" Return 2>/dev/null
        done
        [ "$left" -eq 0 ]
    }
    awaiting "the box to close" returnOnBox || fail "the box stayed"
    [ -z "$(boxes)" ] || fail "another box came up"
    # The game goes on without its level: its window stays and draws its frames. The box took
    # the focus; a window manager hands it back to the box's owner when the box closes, and there
    # is none on this display, so the test does it (without, the game stays suspended, as it
    # should when it has no focus, and only the frames it drew before its late focus-out showed).
    awaiting "the game window" gameWindow || fail "the game did not go on"
    xdotool search --pid "$game" --onlyvisible --name '^quorvel \(' windowfocus --sync
    awaiting "the position read-out" readout || fail "no frame drawn after the box"
    import -window root -crop 560x60+0+0 +repage "$out/panel1.miff"
    # The panel's clock and frame rate move while frames are drawn.
    moving() {
        import -window root -crop 560x60+0+0 +repage "$out/panel2.miff" &&
            [ "$(compare -metric AE "$out/panel1.miff" "$out/panel2.miff" null: 2>&1)" != 0 ]
    }
    awaiting "frames after the first" moving || fail "the game drew no more frames after the box"
else
    echo "the level was read: the game draws what it could make of it"
fi
import -window root "$out/after.png"
[ -z "$(boxes)" ] || fail "a second box"
[ ! -e error.log ] || [ "$(wc -l <error.log)" -le 1 ] || fail "more than one report: $(cat error.log)"
gameWindow && xdotool search --pid "$game" --onlyvisible --name '^quorvel \(' windowfocus --sync key Escape
ended() { ! kill -0 "$game" 2>/dev/null; }
awaiting "the game to end on Escape" ended || { fail "Escape did not end the game"; kill "$game"; }
wait "$game"
status=$?
[ "$status" -eq 0 ] || fail "the game ended with status $status"
# The level is read in a child process of its own so that a reader breaking down takes only the
# child with it: the child's own crash report is expected, the game's process must have none. A
# report file that only lists the suppressions used is no report.
for r in "$out"/asan.* "$out"/ubsan.*; do
    [ -e "$r" ] || continue
    grep -qE 'ERROR: |runtime error|SUMMARY: ' "$r" || continue
    if [ "${r##*.}" = "$game" ]; then
        fail "sanitizer report from the game ($r):"
        head -40 "$r"
    else
        echo "the level reader's child broke down ($r): $(grep -m1 'ERROR: ' "$r")"
    fi
done
echo "done with $failures failure(s)"
[ "$failures" -eq 0 ]
