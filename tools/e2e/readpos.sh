#!/bin/bash
# Reads the camera position "x, y, z" from the HUD in a screenshot of the game window.
# Usage: readpos.sh SCREENSHOT [dump]  -> prints "x z" (rounded world units)
# Glyphs are matched column by column against templates in glyphs.txt, sliding left to right,
# so touching digits need no gap between them.
here=$(dirname "$0")
convert "$1" -crop 130x14+138+${CROPY:-44} +repage -colorspace gray -depth 8 -compress none pgm:- |
    awk -v mode="$2" -v tfile="$here/glyphs.txt" '
    BEGIN{ while((getline l < tfile)>0){ split(l,a," "); nt++; tc[nt]=a[1]; tp[nt]=a[2]; tw[nt]=split(a[2],tmp,"|") } }
    NR==1{next} NR==2{w=$1;h=$2;next} NR==3{next}
    {for(i=1;i<=NF;i++){v[n++]=$i}}
    END{
        # Text: bright strokes well above the background behind them. The panel lets the scene
        # through, so the background is taken for each column (its darkest pixel: the glyphs
        # leave rows free below them), not once for the strip: half of it may lie over a lit
        # wall and half over the dark.
        for(x=0;x<w;x++){m=255;for(y=0;y<h;y++)if(v[y*w+x]<m)m=v[y*w+x]; low[x]=m}
        for(x=0;x<w;x++){
            bg=low[x]; if(bg>200)bg=200
            th=bg+(255-bg)*0.45
            c="";for(y=0;y<h;y++)c=c (v[y*w+x]>th?1:0); col[x]=c}
        if(mode=="dump"){for(y=0;y<h;y++){l="";for(x=0;x<w;x++)l=l substr(col[x],y+1,1);gsub(/0/,".",l);gsub(/1/,"#",l);print l};exit}
        x=0; out=""
        while(x<w){
            if(col[x]!~/1/){x++;continue}
            best=-1;bs=1e9
            for(t=1;t<=nt;t++){split(tp[t],tc2,"|");sc=0
                for(k=1;k<=tw[t];k++){cc=(x+k-1<w)?col[x+k-1]:"";
                    for(y=1;y<=h;y++){a1=substr(cc,y,1);b1=substr(tc2[k],y,1); if(a1!=b1) sc++; else if(a1==1) sc-=0.5}}
                if(sc<bs){bs=sc;best=t}}
            out=out tc[best]; x+=tw[best]
        }
        # Exactly "x, y, z": a misread glyph (a stroke lost to a comma) must give no position
        # rather than a wrong one. A comma blurred over two columns may match twice.
        gsub(/,+/,",",out)
        if(out !~ /^-?[0-9]+,-?[0-9]+,-?[0-9]+$/) exit
        split(out,p,","); print p[1], p[3]
    }'
