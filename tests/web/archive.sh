#!/usr/bin/env bash
# The web release archive as a user gets it: a folder named as the archive, holding
# fcw.html, the page the build made, and LICENSE.txt with CR LF.
# usage: archive.sh ZIP PAGE
set -u
zip=$(realpath "$1")
page=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
cd "$files" || exit 1

cmake -E tar xf "$zip"
folder=$(basename "$zip" .zip)
check "archive: one folder, $folder" is "$(ls)" "$folder"
cd "$folder" || exit 1
check "archive: fcw.html and LICENSE.txt" is "$(find . | LC_ALL=C sort | tr '\n' ' ')" ". ./LICENSE.txt ./fcw.html "
check "fcw.html: the page the build made" same fcw.html "$page"
check "LICENSE.txt: every line ends in CR LF" is "$(grep -c $'[^\r]$' LICENSE.txt)" 0

summary "web archive"
