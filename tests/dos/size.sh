#!/usr/bin/env bash
# FCW.COM's size, printed, and at most LIMIT bytes.
# usage: size.sh FCW.COM LIMIT
set -u
size=$(stat -c %s "$1") || exit 1
echo "FCW.COM: $size bytes (at most $2)"
[ "$size" -le "$2" ]
