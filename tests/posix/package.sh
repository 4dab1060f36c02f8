#!/usr/bin/env bash
# What a user gets: the README's build and install steps on a machine without the test
# libraries, cmake --install --strip, the man page, and the Debian package built by
# dpkg-buildpackage (lintian, its contents, a real install and removal in a throwaway
# root). Each installed fcw is run on a copy of the sample model.
# usage: package.sh BUILD_DIR   (the release build)
set -u
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH=$PATH:/usr/sbin:/sbin
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"

# try_fcw FCW: runs it on a copy of the sample; the cube's 6 faces must be turned over.
try_fcw() {
    local dir
    dir=$(mktemp -d "$work/run.XXXX")
    cp "$top/examples/cube.3d" "$dir/CUBE.3d"
    (cd "$dir" && "$1" CUBE >out)
    local status=$?
    expect_output "$dir/want" "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
    [ "$status" = 0 ] && cmp -s "$dir/out" "$dir/want" && ! cmp -s "$dir/CUBE.3d" "$top/examples/cube.3d"
}

# copy_sources FOLDER: the sources as git has them (with files not yet added).
copy_sources() {
    mkdir -p "$1"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
}

# has_section ELF NAME: the ELF file has a section whose name starts with NAME (a regex).
has_section() {
    readelf -S -W "$1" 2>/dev/null | grep -q -E "^ *\[ *[0-9]+\] $2"
}

# The README's steps, in a copy of the sources, where GoogleTest and Google Benchmark
# cannot be found: hidden in a mount namespace of their own (as root), or else kept
# from CMake's search.
mkdir -p "$work/empty"
copy_sources "$work/src"
cat >"$work/steps.sh" <<'STEPS'
flags=${1:-}
cmake --preset release $flags && cmake --build --preset release &&
    cmake -S . -B build/plain $flags && cmake --build build/plain
STEPS
hidden=no
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    hidden=yes
    mounts=""
    for d in /usr/include/gtest /usr/include/benchmark /usr/lib/x86_64-linux-gnu/cmake/GTest \
             /usr/lib/x86_64-linux-gnu/cmake/benchmark; do
        [ -d "$d" ] && mounts+="mount --bind $work/empty $d && "
    done
    (cd "$work/src" && unshare -m bash -c "${mounts}bash $work/steps.sh") >"$work/plain.log" 2>&1
else
    (cd "$work/src" && bash "$work/steps.sh" "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON") \
        >"$work/plain.log" 2>&1
fi
status=$?
check "README's steps without GoogleTest and Google Benchmark: they build ($(tail -n 2 "$work/plain.log" | tr '\n' ' '))" \
    is "$status" 0
check "README's steps: the release build works" try_fcw "$work/src/build/release/fcw"
check "README's steps: the build with no preset works" try_fcw "$work/src/build/plain/fcw"

# A platform that does not exist is named as such, with those that do (the files
# cmake/platform-<name>.cmake).
(cd "$work/src" && cmake -S . -B build/amiga -DFCW_PLATFORM=amiga) >"$work/amiga.log" 2>&1
check "an unknown FCW_PLATFORM: refused" is "$?" 1
platforms=$(cd "$top/cmake" && ls platform-*.cmake | sed 's/^platform-//; s/\.cmake$//' | paste -sd ';')
check "an unknown FCW_PLATFORM: a clear message" \
    grep -q "FCW_PLATFORM is 'amiga'; it must be one of: $platforms" "$work/amiga.log"

# cmake --install --strip, as the README has it
cmake --install "$build" --prefix "$work/prefix" --strip >"$work/install.log" 2>&1
check "cmake --install --strip: ran" is "$?" 0
check "cmake --install: bin/fcw" test -x "$work/prefix/bin/fcw"
check "cmake --install --strip: bin/fcw has no symbol table" not has_section "$work/prefix/bin/fcw" '\.symtab'
check "cmake --install: the man page, compressed" test -f "$work/prefix/share/man/man1/fcw.1.gz"
for doc in copyright changelog.gz README.md; do
    check "cmake --install: share/doc/fcw/$doc" test -f "$work/prefix/share/doc/fcw/$doc"
done
check "cmake --install: the installed fcw works" try_fcw "$work/prefix/bin/fcw"
check "copyright: the licence of LICENSE" grep -q "^License: Expat$" "$work/prefix/share/doc/fcw/copyright"
check "copyright: its whole text" grep -q "^ THE SOFTWARE IS PROVIDED \"AS IS\"" "$work/prefix/share/doc/fcw/copyright"
check "copyright: debian/copyright" same "$work/prefix/share/doc/fcw/copyright" "$top/debian/copyright"
check "changelog: debian/changelog" same <(gzip -dc "$work/prefix/share/doc/fcw/changelog.gz") "$top/debian/changelog"

# debian/copyright holds LICENSE whole: its title, its copyright line from the Copyright
# field, and its text from the License paragraph (a lone . for each empty line).
license_from_copyright() {
    printf 'MIT License\n\nCopyright (c) %s\n\n' "$(sed -n 's/^Copyright: //p' "$1")"
    sed -n '/^License: Expat$/,/^$/{/^ /p}' "$1" | sed -e 's/^ //' -e 's/^\.$//'
}
check "debian/copyright: LICENSE, word for word" same <(license_from_copyright "$top/debian/copyright") "$top/LICENSE"

# The man page is Japanese in places: it is checked as a UTF-8 terminal shows it, at
# two widths, and its message texts stay whole (no justification inside them).
for width in 60 80; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -l "$work/prefix/share/man/man1/fcw.1.gz" 2>&1 >/dev/null)
    check "man page at width $width: no warning ($warnings)" is "$warnings" ""
    LC_ALL=C.UTF-8 MANWIDTH=$width man -l "$work/prefix/share/man/man1/fcw.1.gz" 2>/dev/null >"$work/man.txt"
    check "man page at width $width: the banner whole" \
        grep -q "^ *Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.$" "$work/man.txt"
    check "man page at width $width: message 3 whole" grep -q "^ *エラー : ファイル 'NAME' をオープンできません.$" "$work/man.txt"
    # Display columns (a Japanese character takes two): wc -L counts them in UTF-8.
    columns=$(LC_ALL=C.UTF-8 wc -L <"$work/man.txt")
    check "man page at width $width: within 80 columns ($columns)" test "$columns" -le 80
    check "man page at width $width: one file a run, said where a reader looks first" \
        bash -c 'tr -s " \n" "  " <"$1" | grep -q "fcw \*.3d turns over the first file only"' _ "$work/man.txt"
done
for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT DIAGNOSTICS "EXIT STATUS" FILES EXAMPLES BUGS AUTHORS \
               "REPORTING BUGS" COPYRIGHT "SEE ALSO"; do
    check "man page: section $section" grep -q "^\.SH \"*$section\"*\$" "$top/doc/fcw.1"
done
check "man page: SYNOPSIS fcw FILENAME[.3d]" grep -q "^ *fcw FILENAME\[.3d\]$" "$work/man.txt"
check "man page: every message of the tool" bash -c \
    "for m in 使い方 処理します 読み込みました 壊れています 表裏反転しました 書き込みました 成功しました 元に戻しました 元に戻せませんでした; do grep -q \"\$m\" '$work/man.txt' || exit 1; done"

# The Debian package, built as the README says, from another copy of the sources (with
# the test libraries hidden as above) and with no SOURCE_DATE_EPOCH: dpkg takes the
# time from debian/changelog. Its version is that of the man page, the banner and CMake.
arch=$(dpkg --print-architecture)
copy_sources "$work/pkg/fcw"
if [ "$hidden" = yes ]; then
    (cd "$work/pkg/fcw" && env -u SOURCE_DATE_EPOCH unshare -m bash -c "${mounts}dpkg-buildpackage -us -uc -b")
else
    (cd "$work/pkg/fcw" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b)
fi >"$work/dpkg-buildpackage.log" 2>&1
status=$?
check "dpkg-buildpackage -us -uc -b: ran ($(tail -n 2 "$work/dpkg-buildpackage.log" | tr '\n' ' '))" is "$status" 0
deb=$(ls "$work"/pkg/fcw_*_"$arch".deb 2>/dev/null | head -n 1)
check "dpkg-buildpackage: made fcw_*_$arch.deb" test -f "$deb"
info=$(dpkg-deb --info "$deb" 2>&1)
check "dpkg-deb --info: Package: fcw" grep -q '^ Package: fcw$' <<<"$info"
check "dpkg-deb --info: its dependency found by dpkg-shlibdeps" grep -q '^ Depends: libc6 (>= 2\.[0-9]*)$' <<<"$info"
version=$(sed -n 's/^ Version: //p' <<<"$info")
check "version $version: the man page's" grep -q "^\.TH FCW 1 [0-9-]* \"fcw $version\"" "$top/doc/fcw.1"
check "version $version: the banner's" grep -q "Version $version " <<<"$M1"
check "version $version: CMake's project version" grep -q "^project(fcw VERSION $version " "$top/CMakeLists.txt"
dbgsym=$work/pkg/fcw-dbgsym_${version}_$arch.deb
check "dpkg-buildpackage: made its debug package, fcw-dbgsym" test -f "$dbgsym"
check "the compiler had dpkg-buildflags' fortify flag" \
    grep -q -- "-D_FORTIFY_SOURCE=2 .*-c .*/platform/posix/services\.cpp$" "$work/dpkg-buildpackage.log"

# lintian on everything the build made (both packages and the .buildinfo, through the
# .changes), and on the source package: not one tag, not even an informational one.
lintian_out=$(lintian -I -E --pedantic "$work/pkg/fcw_${version}_$arch.changes" 2>"$work/lintian.err")
status=$?
check "lintian -I -E --pedantic: ran ($(cat "$work/lintian.err"))" is "$status" 0
check "lintian -I -E --pedantic on the .debs and the .buildinfo: no tag ($lintian_out)" is "$lintian_out" ""
copy_sources "$work/source/fcw"
(cd "$work/source" && dpkg-source -b fcw) >"$work/dpkg-source.log" 2>&1
check "dpkg-source -b: ran" is "$?" 0
lintian_out=$(lintian -I -E --pedantic "$work/source/fcw_$version.dsc" 2>"$work/lintian.err")
status=$?
check "lintian -I -E --pedantic on the source package: ran ($(cat "$work/lintian.err"))" is "$status" 0
check "lintian -I -E --pedantic on the source package: no tag ($lintian_out)" is "$lintian_out" ""

contents=$(TZ=UTC dpkg-deb -c "$deb" 2>&1)
for f in usr/bin/fcw usr/share/man/man1/fcw.1.gz usr/share/doc/fcw/copyright usr/share/doc/fcw/changelog.gz \
         usr/share/doc/fcw/README.md.gz usr/share/doc/fcw/examples/cube.3d; do
    check "package holds /$f" grep -q " ./$f$" <<<"$contents"
done
check "package: no document left uncompressed" not grep -q -E " ./usr/share/(doc/fcw/README\.md|man/man1/fcw\.1)$" <<<"$contents"
release=$(date -u -d "@$(dpkg-parsechangelog -l "$top/debian/changelog" -S Timestamp)" '+%Y-%m-%d %H:%M')
check "package: every file dated $release, debian/changelog's time" \
    is "$(awk '{print $4, $5}' <<<"$contents" | sort -u)" "$release"
dpkg -x "$deb" "$work/extracted"
check "dpkg -x: the packaged fcw works" try_fcw "$work/extracted/usr/bin/fcw"
check "package's copyright: debian/copyright" same "$work/extracted/usr/share/doc/fcw/copyright" "$top/debian/copyright"
check "package's changelog: debian/changelog" \
    same <(gzip -dc "$work/extracted/usr/share/doc/fcw/changelog.gz") "$top/debian/changelog"
check "package's man page: doc/fcw.1" same <(gzip -dc "$work/extracted/usr/share/man/man1/fcw.1.gz") "$top/doc/fcw.1"

# The packaged binary is stripped (no debug sections, no symbol table, no .comment) and
# points to its debug file, which fcw-dbgsym holds under the binary's build ID.
fcw_bin=$work/extracted/usr/bin/fcw
check "packaged fcw: no debug section" not has_section "$fcw_bin" '\.debug_'
check "packaged fcw: no symbol table" not has_section "$fcw_bin" '\.symtab'
check "packaged fcw: no .comment section" not has_section "$fcw_bin" '\.comment'
check "packaged fcw: a link to its debug file" has_section "$fcw_bin" '\.gnu_debuglink'
# The static Linux build is for the release archive; the package is linked as Debian wants.
check "packaged fcw: linked dynamically, with the C library (NEEDED libc.so.6)" \
    grep -q -E 'NEEDED.*\[libc\.so\.6\]' <(readelf -d "$fcw_bin")
build_id=$(readelf -n "$fcw_bin" | sed -n 's/^ *Build ID: //p')
dpkg -x "$dbgsym" "$work/dbgsym"
debug_file=$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
check "fcw-dbgsym: the debug file of build ID ${build_id:-none}" test -n "$build_id" -a -f "$debug_file"
check "fcw-dbgsym: its debug information" has_section "$debug_file" '\.debug_info'

# Installed and removed by dpkg itself, in a root of its own (libc6 is not in that
# root's database, so the dependency is waived there).
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends -i "$deb" >"$work/dpkg-i.log" 2>&1
check "dpkg -i into a throwaway root" is "$?" 0
check "dpkg -i: fcw installed" try_fcw "$root/usr/bin/fcw"
dpkg --root="$root" --force-not-root -r fcw >"$work/dpkg-r.log" 2>&1
check "dpkg -r: ran" is "$?" 0
check "dpkg -r: nothing left behind" is "$(find "$root" -path "$root/var" -prune -o -type f -print)" ""

summary "install and package"
