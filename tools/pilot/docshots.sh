#!/bin/bash
# Turns the pilot's screenshots of a windowed run (1280 x 800) and a full-screen run
# (1920 x 1080) into the pictures of docs/: each at its own size, the full-screen ones named
# "-1920x1080"; the windowed run's second and third shots also show the examine spot's marking
# with its hint, and the hint gone once the picture is up.
# With a third run's folder (shots.sh ... 1280x800 --pad), the dialog with the pad's focus on it,
# cut to the dialog's window (the template's place and size on that screen).
# Usage: docshots.sh WINDOW_OUTDIR SCREEN_OUTDIR DOCS_DIR [PAD_OUTDIR]
set -eu
put() { convert "$1" -strip -colors 192 -define png:compression-level=9 "PNG8:$2"; }
names="02-zombie-spot:examine-spot 03-zombie-puzzle:examine-picture-up 01-start:start 03-zombie-puzzle:zombie-puzzle 04-zombie-solved:zombie-solved
05-riddle1:riddle 06-riddles-solved:riddles-solved 07-pyramid-puzzle:pyramid-puzzle
08-pyramid-solved:pyramid-solved 09-end:end 10-days-later:days-later 11-gameover:gameover"
for pair in $names; do
    put "$1/${pair%%:*}.png" "$3/${pair#*:}.png"
done
for pair in 03-zombie-puzzle:zombie-puzzle 05-riddle1:riddle 07-pyramid-puzzle:pyramid-puzzle \
    09-end:end 10-days-later:days-later 11-gameover:gameover; do
    put "$2/${pair%%:*}.png" "$3/${pair#*:}-1920x1080.png"
done
[ $# -ge 4 ] || exit 0
for pair in 00-dialog-pad-volume:dialog-pad-volume 00-dialog-pad-invert:dialog-pad-invert \
    00-dialog-pad-controller:dialog-pad-controller; do
    convert "$4/${pair%%:*}.png" -crop 525x508+350+175 +repage "$4/${pair#*:}-cut.png"
    put "$4/${pair#*:}-cut.png" "$3/${pair#*:}.png"
done
