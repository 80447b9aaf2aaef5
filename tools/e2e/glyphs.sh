#!/bin/bash
# Prints one line per glyph of the HUD's position read-out in a screenshot: its column bit pattern.
# Usage: glyphs.sh SCREENSHOT   (the game window's top-left at the screenshot's origin)
convert "$1" -crop 200x22+138+42 +repage -colorspace gray -threshold 82% -negate -compress none pbm:- |
    awk 'NR==1{next} NR==2{w=$1;h=$2;next} {for(i=1;i<=NF;i++){bits[n++]=$i}}
    END{
        for(x=0;x<w;x++){col="";any=0;for(y=0;y<h;y++){b=bits[y*w+x];col=col b;if(b==1)any=1}
            if(any){sig=(sig==""?col:sig "|" col)} else if(sig!=""){print sig;sig=""}}
        if(sig!="")print sig}'
