# Shared pieces of the scripts that drive the real game: source it, then call the functions.
# Each waits for a state with a deadline and says what it saw when the state does not come.

# The run's log, emptied here, and its failures: note writes a line to it, fail counts one, and
# finish ends the run with its outcome.
startLog() {
    log=$1
    : >"$log"
    failures=0
}
note() { echo "[$(date +%T)] $*" | tee -a "$log"; }
fail() {
    note "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    note "done with $failures failure(s)"
    [ "$failures" -eq 0 ]
    exit $?
}

# A private Xvfb of 1280 x 800 for this run, its number found by Xvfb itself; DISPLAY is set and
# the server is killed on exit. OUT is a folder of the caller's.
startDisplay() {
    local out=$1
    exec 3>"$out/display"
    # Killed with the script, even when the script itself is killed outright.
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp &>/dev/null &
    displayServer=$!
    local i
    for i in $(seq 600); do [ -s "$out/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -1 "$out/display")
}

# Waits up to SECONDS for a visible window whose name matches PATTERN.
waitWindow() {
    local pattern=$1 seconds=${2:-60} i
    for i in $(seq $((seconds * 5))); do
        xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    return 1
}

# The camera position "x z" read from the HUD's panel in a screenshot (see readpos.sh).
readPosition() {
    local out=$1
    import -window root -crop 268x58+0+0 +repage "$out/pos.miff"
    "$(dirname "${BASH_SOURCE[0]}")/readpos.sh" "$out/pos.miff"
}

# Whether one of the configuration dialog's windows is on show with the keyboard focus: keys
# typed then reach it.
dialogFocused() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) &&
        xdotool search --onlyvisible --name '^Group Members' 2>/dev/null | grep -qx "$focus"
}

# The camera position once the camera is at rest: the read-out unchanged for a second (on a busy
# machine a frame may take longer than one read). Nothing after SECONDS (default 60) without rest.
restingPosition() {
    local out=$1 p last= since=0 end=$((SECONDS + ${2:-60}))
    while [ "$SECONDS" -lt "$end" ]; do
        p=$(readPosition "$out")
        if [ -z "$p" ] || [ "$p" != "$last" ]; then
            last=$p
            since=$(date +%s.%N)
        elif [ "$(echo "$(date +%s.%N) - $since >= 1" | bc)" = 1 ]; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

# The next two drive a game the caller started: its process in $game, its folder in $out.

# Go, then the game's window with the level drawn.
goIntoGame() {
    xdotool key Return
    waitWindow '^quorvel' 60 || { fail "start $1: no game window after Go"; finish; }
    local i clear colours
    for i in $(seq 60); do
        # The middle of the view, below the panel: the level, not the clear colour (200, 200, 200).
        import -window root -crop 600x400+600+300 +repage "$out/view$1.png"
        clear=$(convert "$out/view$1.png" -fill black +opaque 'rgb(200,200,200)' \
            -fill white -opaque 'rgb(200,200,200)' -format '%[fx:mean]' info: 2>/dev/null)
        colours=$(identify -format '%k' "$out/view$1.png" 2>/dev/null)
        echo "$clear ${colours:-0}" | awk '{exit !($1 < 0.5 && $2 >= 16)}' && break
        sleep 1
    done
    import -window root "$out/start$1.png"
    note "start $1: view with ${clear:-?} of the clear colour, ${colours:-?} colours"
    echo "$clear ${colours:-0}" | awk '{exit !($1 < 0.5 && $2 >= 16)}' ||
        fail "start $1: the level is not drawn"
}
# Escape, and the game's exit status.
quit() {
    xdotool key Escape
    local status i
    for i in $(seq 150); do kill -0 "$game" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$game" 2>/dev/null; then
        import -window root "$out/stuck$1.png"
        fail "start $1: still running 30 s after Escape (screen in stuck$1.png)"
        # A modal box keeps the game from ending on a polite signal.
        kill -KILL "$game"
    fi
    wait "$game"
    status=$?
    game=
    note "start $1: ended with $status"
    [ "$status" -eq 0 ] || fail "start $1: exit status $status"
}
