#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into DIR/reverse_polygons and DIR/run:
# sound, corrupt and empty images, and images of 48,000 and 48,012 bytes.
# usage: make-corpus.sh DIR
set -eu
mkdir -p "$1/reverse_polygons" "$1/run"
dir=$(cd "$1" && pwd)
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../tests/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sample >sound
{ rec $S 1 2 3; rec $S 4 5 6; rec 0x0153 7 8 9; rec $S 1 1 1; } >corrupt
: >empty
repeat sound 800 >full          # 48,000 bytes: 4,000 records
{ cat full; rec 0x7A7A 1 1 1; } >over
for image in sound corrupt empty full over; do
    # The pass: a mode byte (0: the bytes as they are) and the image.
    { printf '\x00'; cat "$image"; } >"$dir/reverse_polygons/$image"
    # The run: the argument CAR, no fault, a regular file, and its bytes.
    { printf '\x01\x00\x03'; cat "$image"; } >"$dir/run/$image"
done
# A few runs with faults: a short read then a short write; a failed write; a failed rewind;
# a failed flush; a failed close; a write that stops short and then cannot be put back.
{ printf '\x01\x02\x01\x00\x07\x03\x00\x18\x03'; cat sound; } >"$dir/run/short-calls"
{ printf '\x01\x01\x03\x00\xff\x03'; cat sound; } >"$dir/run/failed-write"
{ printf '\x01\x01\x02\x00\xff\x03'; cat full; } >"$dir/run/failed-rewind"
{ printf '\x01\x01\x04\x00\xff\x03'; cat sound; } >"$dir/run/failed-flush"
{ printf '\x01\x01\x05\x00\xff\x03'; cat sound; } >"$dir/run/failed-close"
{ printf '\x01\x02\x03\x00\x18\x03\x01\xff\x83'; cat full; } >"$dir/run/not-put-back"
