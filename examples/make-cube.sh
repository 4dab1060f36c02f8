#!/usr/bin/env bash
# Writes cube.3d, the sample model: a cube of side 200 around the origin.
#   P records: the 8 corners (x, y, z)
#   L records: the 12 edges (the two corner numbers in value0 and value1)
#   S records: the 6 faces (the outward normal in value0..value2; the four corners in
#              word4 and word5, a nibble each)
set -eu
cd "$(dirname "$0")"
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
rec() { printf '%b' "$(le16 "$2")$(le16 "$3")$(le16 "$4")$(le16 "$1")$(le16 "${5:-0}")$(le16 "${6:-0}")"; }
P=0x0050 L=0x004C S=0x0053
{
    for c in 0 1 2 3 4 5 6 7; do
        rec $P $(( c & 1 ? 100 : -100 )) $(( c & 2 ? 100 : -100 )) $(( c & 4 ? 100 : -100 ))
    done
    for e in "0 1" "2 3" "4 5" "6 7" "0 2" "1 3" "4 6" "5 7" "0 4" "1 5" "2 6" "3 7"; do
        set -- $e
        rec $L "$1" "$2" 0
    done
    rec $S -100 0 0 0x0264 0x0000  # x = -100: corners 0 4 6 2
    rec $S 100 0 0 0x0331 0x0057   # x = +100: corners 1 3 7 5
    rec $S 0 -100 0 0x0051 0x0004  # y = -100: corners 0 1 5 4
    rec $S 0 100 0 0x0076 0x0032   # y = +100: corners 2 6 7 3
    rec $S 0 0 -100 0x0032 0x0001  # z = -100: corners 0 2 3 1
    rec $S 0 0 100 0x0075 0x0064   # z = +100: corners 4 5 7 6
} >cube.3d
