#!/usr/bin/env bash
# The same commit built twice, from copies of the sources in two folders of different
# names, each with a space, an apostrophe and a non-ASCII letter in it (as a user's may
# have), at two different times, with SOURCE_DATE_EPOCH set as reproducible-builds.org
# asks: every platform's release builds (the [release] sections of
# tests/<name>/platform.txt) and release archives must be the same bytes, and none may
# hold the path of its build. The Debian packages, the .deb and its dbgsym, are built as
# the README says, with SOURCE_DATE_EPOCH unset (dpkg takes it from debian/changelog),
# and must be the same bytes too: in such a folder dpkg-buildflags gives no
# -ffile-prefix-map, and the build's own options must keep the path out.
# usage: reproducible.sh
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"
export SOURCE_DATE_EPOCH=1797724800

# declared VAR ARG...: the words scripts/platforms.py ARG... prints, into the array VAR.
declared() {
    local -n declared_into=$1
    local text
    text=$(python3 "$top/scripts/platforms.py" "${@:2}") || exit 1
    declared_into=()
    [ -z "$text" ] || mapfile -t declared_into <<<"$text"
}
# The release builds, what they make (their archives too), the files an archive takes
# from another release build, and the project's version.
declared releases releases
artefacts=() archived=() copies=()
for r in "${releases[@]}"; do
    declared files release "$r" artefacts
    declared archive release "$r" archive
    declared takes release "$r" copies
    for f in "${files[@]}" "${archive[@]}"; do artefacts+=("build/$r/$f"); done
    [ ${#archive[@]} = 0 ] || archived+=("$r")
    copies+=("${takes[@]}")
done
declared version version
# dpkg-buildpackage leaves them beside the sources.
arch=$(dpkg --print-architecture)
packages=("fcw_${version[0]}_$arch.deb" "fcw-dbgsym_${version[0]}_$arch.deb")

# build FOLDER: a copy of the sources in FOLDER, every release build of it with its
# archive, and the Debian package.
build() {
    mkdir -p "$1"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
    (cd "$1" || exit 1
        for r in "${releases[@]}"; do
            cmake --workflow --preset "$r" || exit 1
            if [[ " ${archived[*]} " == *" $r "* ]]; then
                cmake --build --preset "$r" --target archive || exit 1
            fi
        done
        env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b) >"$1.log" 2>&1
}

first="$work/one's place ü/fcw"
second="$work/another's folder é/sources of fcw"
build "$first"
check "first build" is "$?" 0
sleep 2
build "$second"
check "second build, elsewhere and later" is "$?" 0
for a in "${artefacts[@]}"; do
    check "$a: built" test -s "$first/$a"
    check "$a: the same bytes both times" same "$first/$a" "$second/$a"
    check "$a: no build path in it" not grep -q -a -F -e "$first" -e "$work" "$first/$a"
done

for p in "${packages[@]}"; do
    check "$p: built" test -s "$(dirname "$first")/$p"
    check "$p: the same bytes both times" same "$(dirname "$first")/$p" "$(dirname "$second")/$p"
done
# What the packages hold is compressed: the binary and its debug file are looked at
# unpacked, their debug sections decompressed.
dpkg -x "$(dirname "$first")/${packages[0]}" "$work/deb"
dpkg -x "$(dirname "$first")/${packages[1]}" "$work/dbgsym"
for f in "$work/deb/usr/bin/fcw" "$work"/dbgsym/usr/lib/debug/.build-id/*/*.debug; do
    check "${f#"$work"/}: unpacked" objcopy --decompress-debug-sections "$f" "$work/unpacked"
    check "${f#"$work"/}: no build path in it" not grep -q -a -F -e "$first" -e "$work" "$work/unpacked"
done

# A file an archive takes from another platform's release build, which its build made
# in a folder of its own: that platform's release build's bytes.
for copy in "${copies[@]}"; do
    a=${copy%%=*} b=${copy#*=}
    check "$a, in an archive: the same as $b" same "$first/$a" "$first/$b"
done

summary "reproducible builds"
