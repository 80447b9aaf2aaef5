#!/bin/bash
# Turns the screenshots of an escape run and a timeout run into the pictures of docs/walkthrough.md.
# Usage: docshots.sh ESCAPE_OUTDIR TIMEOUT_OUTDIR DOCS_DIR
set -eu
put() { convert "$1" -resize 960x600 -strip -colors 192 -define png:compression-level=9 "PNG8:$docs/$2"; }
docs=$3
put "$1/01-start.png" start.png
put "$1/03-zombie-puzzle.png" zombie-puzzle.png
put "$1/04-zombie-solved.png" zombie-solved.png
put "$1/06-riddle1.png" riddle.png
put "$1/09-riddles-solved.png" riddles-solved.png
put "$1/11-pyramid-puzzle.png" pyramid-puzzle.png
put "$1/12-pyramid-solved.png" pyramid-solved.png
put "$1/14-days-later.png" days-later.png
put "$2/03-gameover.png" gameover.png
