#!/usr/bin/env bash
# The same commit built twice, from copies of the sources in two folders of different
# names, at two different times, with SOURCE_DATE_EPOCH set as reproducible-builds.org
# asks: fcw, FCW.COM, fcw.exe, fcw.html and the release archives must be the same bytes,
# and none may hold the path of its build. The Debian packages are built as the README
# says, with SOURCE_DATE_EPOCH unset (dpkg takes it from debian/changelog), and must be
# the same bytes too.
# usage: reproducible.sh
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"
export SOURCE_DATE_EPOCH=1797724800

artifacts=(build/release/fcw build/dos/FCW.COM build/dos/fcw-0.00-dos.zip
           build/windows/fcw.exe build/windows/fcw-0.00-windows.zip build/web/fcw.html build/web/fcw-0.00-web.zip)
# dpkg-buildpackage leaves them beside the sources.
arch=$(dpkg --print-architecture)
packages=(fcw_0.00_$arch.deb fcw-dbgsym_0.00_$arch.deb)

# build FOLDER: a copy of the sources in FOLDER, and every release build of it.
build() {
    mkdir -p "$1"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
    (cd "$1" &&
        cmake --workflow --preset release && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b &&
        cmake --workflow --preset dos && cmake --build --preset dos --target archive &&
        cmake --workflow --preset windows && cmake --build --preset windows --target archive &&
        cmake --workflow --preset web && cmake --build --preset web --target archive) \
        >"$1.log" 2>&1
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

for a in build/dos/web-page/fcw.html build/windows/web-page/fcw.html; do
    check "$a, the page in an archive: the web build's" same "$first/$a" "$first/build/web/fcw.html"
done

summary "reproducible builds"
