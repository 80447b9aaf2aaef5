#!/bin/bash
# Plays the game with the pilot under a private Xvfb of the given size and keeps its screenshots.
# Usage: shots.sh RUN_DIR OUTDIR WIDTHxHEIGHT [--screen] [--gameover] [--pad]
#   1280x800 plays in the game's window (which fills that screen), 1920x1080 --screen plays full
#   screen at 16:9; --gameover waits for the time limit instead of escaping; --pad passes the
#   dialog with the pad too, and checks the choices it made there in the settings file.
set -u
mkdir -p "$2"
out=$(cd "$2" && pwd)
rm -rf "$out/run"
cp -rs "$(cd "$1" && pwd)" "$out/run"
rm -f "$out/run/error.log"
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 "$3x24" -noreset -nolisten tcp &>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$out/display")
printf '[general]\ndrivers = null\n' >"$out/alsoft.conf"
export ALSOFT_CONF=$out/alsoft.conf
# The dialog starts from its defaults and the player's own settings stay untouched.
rm -rf "$out/config"
export XDG_CONFIG_HOME=$out/config
cd "$out/run" && ./quorvel_pilot "$out" "${@:4}" 2>&1 | tee "$out/pilot.log"
status=${PIPESTATUS[0]}
[ -s error.log ] && { echo "error.log:"; cat error.log; status=1; }
# With --pad the dialog's choices made with the pad are in the settings file its Go wrote.
if [[ " ${*:4} " == *" --pad "* ]]; then
    settings=$XDG_CONFIG_HOME/quorvel/settings
    for line in 'controller = Pilot Pad' 'invert mouse = yes'; do
        grep -qxF "$line" "$settings" || { echo "not in $settings: $line"; status=1; }
    done
    grep -qxE 'volume = ([0-9]|[1-9][0-9])' "$settings" ||
        { echo "the volume was not turned down in $settings"; status=1; }
fi
exit "$status"
