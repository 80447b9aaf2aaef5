# Shared pieces of the scripts that drive the real game: source it, then call the functions.
# Each waits for a state with a deadline and says what it saw when the state does not come.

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
