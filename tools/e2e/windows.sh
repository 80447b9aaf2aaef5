#!/bin/bash
# The Windows game as a player gets it, under Wine on a private Xvfb: unpacks the zip into a
# fresh folder, checks what the folder holds, puts alsoft.ini beside quorvel.exe (OpenAL Soft's
# mix goes to a wave file) and starts the game from that folder: the dialog appears, Go opens the
# game with its level drawn and the camera's position on the panel, the background sound reaches
# the wave file, Escape ends it with 0, and no error.log is written (neither beside the game nor
# in %LOCALAPPDATA%\quorvel, where the Windows game keeps it). Screenshots and a log go to OUTDIR.
# Usage: windows.sh ZIP OUTDIR [WINEPREFIX]
set -u
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
wine=$here/../windows/wine-run
source "$here/common.sh"
export WINEPREFIX=${3:-$out/wine}
startLog "$out/windows.log"
game=
cleanup() {
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
    WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null
    [ -n "${displayServer:-}" ] && kill "$displayServer" 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" TERM INT

# What the player unpacks: one folder with the game, its DLLs, data, typeface and licences.
unpacked=$out/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked" || { fail "unzip $zip"; finish; }
[ "$(ls "$unpacked")" = quorvel ] || fail "the zip does not unpack to one folder quorvel/: $(ls "$unpacked")"
folder=$unpacked/quorvel
for file in quorvel.exe quorvel-level-reader.exe SDL2.dll OpenAL32.dll README.txt \
    ostrum_levelv8.X resources/textures/riddle1.bmp resources/audio/background.wav \
    fonts/LiberationSans-Regular.ttf licences/fonts-liberation2/copyright; do
    [ -s "$folder/$file" ] || fail "the folder lacks $file"
done
# Every library in the folder, and those compiled into it, with its licence.
licensed=(zlib imgui stb fonts-liberation2)
for dll in "$folder"/*.dll; do
    case $(basename "$dll") in
    SDL2.dll) licensed+=(sdl2) ;;
    SDL2_ttf.dll) licensed+=(sdl2_ttf) ;;
    *freetype*.dll) licensed+=(freetype) ;;
    OpenAL32.dll) licensed+=(openal-soft) ;;
    *sndfile*.dll) licensed+=(libsndfile) ;;
    *assimp*.dll) licensed+=(assimp) ;;
    *epoxy*.dll) licensed+=(libepoxy) ;;
    libstdc++*.dll | libgcc*.dll) licensed+=(gcc-runtime) ;;
    libwinpthread*.dll) licensed+=(mingw-w64) ;;
    zlib1.dll) licensed+=(zlib) ;;
    *) fail "no licence is known for $(basename "$dll")" ;;
    esac
done
for name in "${licensed[@]}"; do
    [ -n "$(ls "$folder/licences/$name" 2>/dev/null)" ] || fail "no licence of $name in licences/"
done
x86_64-w64-mingw32-objdump -p "$folder/quorvel.exe" | grep -qi 'subsystem.*Windows GUI' ||
    fail "quorvel.exe is not a windowed program"
x86_64-w64-mingw32-objdump -h "$folder/quorvel.exe" | grep -q '\.rsrc' ||
    fail "quorvel.exe carries no resources (icon, manifest)"

# Wine's desktop takes the display it first starts on: the private one.
startDisplay "$out"
WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null
"$wine" wineboot -i >/dev/null 2>&1

# The mix to a wave file, through the configuration OpenAL Soft reads beside the exe.
wav=$out/mix.wav
rm -f "$wav"
printf '[general]\r\ndrivers = wave\r\n[wave]\r\nfile = %s\r\n' "$(winepath -w "$wav" 2>/dev/null)" \
    >"$folder/alsoft.ini"
users=$WINEPREFIX/drive_c/users
rm -rf "$users"/*/AppData/Local/quorvel "$users"/*/AppData/Roaming/quorvel

(cd "$folder" && exec "$wine" quorvel.exe) >"$out/game.out" 2>&1 &
game=$!
waitWindow '^Group Members' 120 || { fail "no dialog"; import -window root "$out/nodialog.png"; finish; }
note "dialog up"
import -window root "$out/dialog.png"
# Without a window manager Wine leaves X's keyboard focus where it was: give it the window the
# keys are meant for, as a player's click would.
focusWindow() { xdotool search --onlyvisible --name "$1" windowfocus --sync >/dev/null 2>&1; }
focusWindow '^Group Members'
for i in $(seq 300); do dialogFocused && break; sleep 0.2; done
dialogFocused || fail "the dialog never got the keyboard"
goIntoGame 1
position=$(restingPosition "$out" 60)
note "position on the panel: ${position:-none}"
[[ "$position" =~ ^-?[0-9]+\ -?[0-9]+$ ]] || fail "no position on the panel"
focusWindow '^quorvel'
quit 1

# The background sound: a wave file the length of the play with more than silence in it.
stats=$(sox "$wav" -n stat 2>&1)
rms=$(echo "$stats" | awk '/RMS +amplitude/ {print $3}')
length=$(echo "$stats" | awk '/Length \(seconds\)/ {print $3}')
note "wave file: ${length:-?} s, RMS ${rms:-?}"
echo "${rms:-0} ${length:-0}" | awk '{exit !($1 > 0.001 && $2 >= 1)}' ||
    fail "the background sound did not reach the wave file"

logs=$(find "$folder" "$users" -name error.log 2>/dev/null)
for file in $logs; do
    [ -s "$file" ] && fail "errors logged in $file: $(cat "$file")"
done
finish
