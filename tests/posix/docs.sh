#!/usr/bin/env bash
# The compressed documents a build installs carry no name and no time in their gzip
# header, so that their bytes depend on their text alone (RFC 1952: the flags' FNAME bit,
# and the four bytes of MTIME), and they unpack to the sources' own texts.
# usage: docs.sh DOC_DIR
set -u
doc=$(realpath "$1")
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
top=$(cd "$tests_dir/.." && pwd)
for pair in fcw.1.gz=doc/fcw.1 changelog.gz=debian/changelog; do
    gz=$doc/${pair%%=*}
    header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
    check "${pair%%=*}: gzip, no name in its header (flags $header)" is "$(( 0x${header:6:2} & 8 ))" 0
    check "${pair%%=*}: no time in its header" is "${header:8:8}" 00000000
    check "${pair%%=*}: the sources' text" same <(gzip -dc "$gz") "$top/${pair#*=}"
done
summary "compressed documents"
