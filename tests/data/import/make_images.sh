#!/bin/sh
# Writes the image fixtures of the text-recognition tests with ImageMagick.
set -e
cd "$(dirname "$0")"
# A presentation slide: a few lines of large text.
convert -size 1280x720 xc:white -font DejaVu-Sans -pointsize 44 -fill black \
  -annotate +80+140 'Quarterly results at a glance' \
  -annotate +80+260 'Revenue grew twelve percent this year' \
  -annotate +80+380 'Three new offices opened in spring' \
  -annotate +80+500 'Customer support hours now extended' slide.png
# A screenshot of a settings window: many short lines of small text.
convert -size 900x560 xc:'#f2f2f2' -font DejaVu-Sans -pointsize 17 -fill '#202020' \
  -annotate +40+50 'General settings' \
  -annotate +40+100 'Start reading automatically when a file is opened' \
  -annotate +40+140 'Show the reading list in the sidebar' \
  -annotate +40+180 'Delete old readings after seven days' \
  -annotate +40+220 'Use the system voice when the network is offline' \
  -annotate +40+260 'Keyboard shortcut: Control and R together' screenshot.png
# A photograph-like picture without text.
convert -size 1200x800 plasma:steelblue-orange -blur 0x3 -quality 85 photo.jpg
# Random noise.
convert -size 320x240 xc: +noise Random -colorspace Gray noise.png
# A tiny icon and a wide banner for the size rules.
convert -size 32x32 xc:red icon.png
# A photograph with a sign on it: text over a busy background.
convert -size 1200x800 plasma:steelblue-orange -blur 0x3 -fill white -draw 'rectangle 150,200 1050,560' \
  -font DejaVu-Sans-Bold -pointsize 40 -fill '#303030' \
  -annotate +190+300 'Harbour ferry departs hourly' \
  -annotate +190+400 'Tickets available at the kiosk' \
  -annotate +190+500 'Last crossing leaves at nine' -quality 85 sign.jpg
convert -size 64x32 xc:red small.gif
