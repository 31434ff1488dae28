#!/bin/sh
# Makes the DXT fixtures: 64 x 64 source pictures as raw RGBA bytes (by
# ImageMagick, from its built-in photograph and art and a system icon), and
# the same pictures compressed by nvcompress (NVIDIA Texture Tools 2.0,
# package libnvtt-bin). Run from this folder.
set -e
icon=/usr/share/icons/Adwaita/512x512/places/folder-pictures.png
convert rose: -resize 64x64! -alpha off rose.png
convert logo: -crop 128x128+230+120 +repage -resize 64x64! -alpha off logo.png
convert granite: -resize 64x64! -alpha off granite.png
convert "$icon" -resize 64x64! icon.png
# The photograph with an alpha ramp, for interpolated alpha.
convert rose: -resize 64x64! \( -size 64x64 gradient:white-black \) -alpha off -compose copy_opacity -composite rosea.png
for f in rose logo granite icon rosea; do
  convert $f.png -depth 8 rgba:$f.rgba
done
for f in rose logo granite; do nvcompress -nomips -nocuda -bc1 $f.png $f-nv-bc1.dds; done
nvcompress -nomips -nocuda -alpha -bc1a icon.png icon-nv-bc1a.dds
nvcompress -nomips -nocuda -alpha -bc2 rosea.png rosea-nv-bc2.dds
nvcompress -nomips -nocuda -alpha -bc3 rosea.png rosea-nv-bc3.dds
nvcompress -nomips -nocuda -alpha -bc3 icon.png icon-nv-bc3.dds
rm -f rose.png logo.png granite.png icon.png rosea.png
