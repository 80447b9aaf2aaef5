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
        # background: the median; text: bright strokes well above it
        for(i=0;i<n;i++)hist[v[i]]++; acc=0; for(g=0;g<=255;g++){acc+=hist[g]; if(acc>=n/2){bg=g;break}}; if(bg>200)bg=200
        th=bg+(255-bg)*0.45
        for(x=0;x<w;x++){c="";for(y=0;y<h;y++)c=c (v[y*w+x]>th?1:0); col[x]=c}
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
        gsub(/,/," ",out); split(out,p," "); print p[1], p[3]
    }'
