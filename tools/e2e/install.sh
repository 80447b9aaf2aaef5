#!/bin/bash
# The installed game: installs the build into a fresh prefix, checks the menu entry and the
# AppStream description, and starts the installed binary twice from an empty folder under a
# private Xvfb, with HOME pointing at a fresh folder. First start: the dialog appears, the key of
# the first action (walk forward) is re-bound from W to X, Go opens the game with its level
# drawn, and Escape ends it with 0. Second start: X walks. Nothing may be written into the
# folder the game was started from. Screenshots and a log go to OUTDIR.
# Usage: install.sh BUILD_DIR OUTDIR
set -u
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
startLog "$out/install.log"
game=
cleanup() {
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
    [ -n "${displayServer:-}" ] && kill "$displayServer" 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" TERM INT

prefix=$out/prefix
home=$out/home
start=$out/start
rm -rf "$prefix" "$home" "$start"
mkdir -p "$home" "$start"
cmake --install "$build" --prefix "$prefix" >"$out/cmake-install.out" 2>&1 ||
    { fail "cmake --install: $(tail -3 "$out/cmake-install.out")"; finish; }
[ -x "$prefix/bin/quorvel" ] || fail "no binary at bin/quorvel"
[ -f "$prefix/share/quorvel/ostrum_levelv8.X" ] || fail "no level in share/quorvel"
for size in 16 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/quorvel.png
    [ "$(identify -format '%m %wx%h %A' "$icon" 2>/dev/null)" = "PNG ${size}x$size True" ] ||
        fail "no ${size}x$size icon with transparency: $(identify "$icon" 2>&1)"
done
for entry in "$prefix"/share/applications/*.desktop; do
    desktop-file-validate "$entry" >>"$log" 2>&1 || fail "desktop-file-validate $entry"
    grep -q '^Icon=quorvel$' "$entry" || fail "the menu entry does not name the icon"
done
for info in "$prefix"/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net --pedantic "$info" >>"$log" 2>&1 || fail "appstreamcli validate $info"
done

startDisplay "$out"
printf '[general]\ndrivers = null\n' >"$out/alsoft.conf"
# Only what a player's session would have: the user's folders come from HOME.
unset XDG_CONFIG_HOME XDG_STATE_HOME

# Starts the installed game from the empty folder and waits for its dialog.
launch() {
    (cd "$start" && HOME=$home ALSOFT_CONF=$out/alsoft.conf exec "$prefix/bin/quorvel") \
        >"$out/game$1.out" 2>&1 &
    game=$!
    waitWindow '^Group Members' 60 || { fail "start $1: no dialog"; finish; }
    note "start $1: dialog up"
    local i
    for i in $(seq 300); do dialogFocused && return 0; sleep 0.2; done
    fail "start $1: the dialog never got the keyboard"
    finish
}
# How far ahead (z) the camera goes while KEY is held for 400 ms (100 units at full speed).
advance() {
    local a b
    a=$(restingPosition "$out")
    xdotool keydown "$1" sleep 0.4 keyup "$1"
    b=$(restingPosition "$out")
    [[ "$a $b" =~ ^-?[0-9]+\ -?[0-9]+\ -?[0-9]+\ -?[0-9]+$ ]] || { echo "unreadable ($a / $b)"; return; }
    echo $((${b#* } - ${a#* }))
}

# First start: the window is preselected, so two tabs from the display list reach the key list of
# the first action; Down picks the key after W: X.
launch 1
xdotool key --delay 100 Tab Tab Down
goIntoGame 1
quit 1
settings=$home/.config/quorvel/settings
[ -f "$settings" ] || fail "no settings at ~/.config/quorvel/settings"
grep -q '^binding 0 = X$' "$settings" 2>/dev/null || fail "the settings do not hold X for walking forward"

# Second start: Go at once; the kept key walks.
launch 2
goIntoGame 2
moved=$(advance x)
note "start 2: X moves the camera ahead by $moved"
[[ "$moved" =~ ^-?[0-9]+$ ]] && [ "$moved" -ge 60 ] || fail "the kept key X does not walk ($moved)"
quit 2

written=$(find "$start" -mindepth 1 | head -5)
[ -z "$written" ] || fail "written into the working folder: $written"
if [ -s "$home/.local/state/quorvel/error.log" ]; then
    fail "errors logged: $(cat "$home/.local/state/quorvel/error.log")"
fi
finish
