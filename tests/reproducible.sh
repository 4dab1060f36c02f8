#!/usr/bin/env bash
# The same commit built twice, from copies of the sources in two folders of different
# names, at two different times, with SOURCE_DATE_EPOCH set as reproducible-builds.org
# asks: every platform's release builds (fcw_release in cmake/platform-<name>.cmake) and
# release archives must be the same bytes, and none may hold the path of its build. The
# Debian packages are built as the README says, with SOURCE_DATE_EPOCH unset (dpkg takes
# it from debian/changelog), and must be the same bytes too.
# usage: reproducible.sh
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"
export SOURCE_DATE_EPOCH=1797724800

# The release builds, what they make, and the project's version (cmake/platforms.cmake).
declarations=$(cmake -P "$top/cmake/platforms.cmake") || exit 1
eval "$declarations"
artifacts=("${fcw_release_artefacts[@]}")
# dpkg-buildpackage leaves them beside the sources.
arch=$(dpkg --print-architecture)
packages=("fcw_${fcw_version}_$arch.deb" "fcw-dbgsym_${fcw_version}_$arch.deb")

# build FOLDER: a copy of the sources in FOLDER, every release build of it with its
# archive, and the Debian package.
build() {
    mkdir -p "$1"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
    (cd "$1" || exit 1
        for r in "${fcw_releases[@]}"; do
            cmake --workflow --preset "$r" || exit 1
            if [[ " ${fcw_release_archived[*]} " == *" $r "* ]]; then
                cmake --build --preset "$r" --target archive || exit 1
            fi
        done
        env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b) >"$1.log" 2>&1
}

first=$work/one/fcw
second=$work/another-folder/sources-of-fcw
build "$first"
check "first build" is "$?" 0
sleep 2
build "$second"
check "second build, elsewhere and later" is "$?" 0
for a in "${artifacts[@]}"; do
    check "$a: built" test -s "$first/$a"
    check "$a: the same bytes both times" same "$first/$a" "$second/$a"
    check "$a: no build path in it" not grep -q -a -e "$first" -e "$work" "$first/$a"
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
    check "${f#"$work"/}: no build path in it" not grep -q -a -e "$first" -e "$work" "$work/unpacked"
done

# A file an archive takes from another platform's release build, which its build made
# in a folder of its own: that platform's release build's bytes.
for copy in "${fcw_release_copies[@]}"; do
    a=${copy%%=*} b=${copy#*=}
    check "$a, in an archive: the same as $b" same "$first/$a" "$first/$b"
done

summary "reproducible builds"
